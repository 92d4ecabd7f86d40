#include "output/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/file_error.h"

namespace chromaline {

namespace {

void CheckFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  const auto dirStatus = std::filesystem::status(dir, ec);
  if (!std::filesystem::exists(dirStatus)) throw FileError(dir, "output folder does not exist");
  if (!std::filesystem::is_directory(dirStatus)) throw FileError(dir, "not a folder");
}

}  // namespace

void CheckReplaceable(const std::filesystem::path& path) {
  std::error_code ec;
  // A link is refused, wherever it points: writing through it would change a file outside the
  // folder, and replacing it would silently undo what whoever placed it meant.
  const auto st = std::filesystem::symlink_status(path, ec);
  if (std::filesystem::is_symlink(st)) {
    throw FileError(path, "is a symbolic link; remove it or choose another name");
  }
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    throw FileError(path, std::filesystem::is_directory(st) ? "is a folder, not a file"
                                                            : "is not a regular file");
  }
}

void CheckOutputTargets(const std::filesystem::path& dir, std::span<const char* const> names) {
  CheckFolder(dir);
  for (const char* name : names) CheckReplaceable(dir / name);
}

void CheckFolderWritable(const std::filesystem::path& dir) {
  // An unnamed file made in the folder is the true test (access() would let root pass a
  // read-only mount's check on some systems and knows nothing of the file system's own rules),
  // and it leaves nothing behind, even if the run is killed here.
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) close(fd);
  // A file system without unnamed files: ask the kernel instead.
  if (error == EOPNOTSUPP || error == EISDIR) {
    error = faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  if (error == EACCES || error == EPERM || error == EROFS) {
    throw FileError(
        dir, "cannot write into the output folder: " + std::generic_category().message(error));
  }
}

void CheckOutputPaths(std::span<const std::filesystem::path> files) {
  for (const auto& file : files) {
    const auto dir = file.parent_path();
    CheckFolder(dir.empty() ? std::filesystem::path(".") : dir);
    CheckReplaceable(file);
  }
}

}  // namespace chromaline
