/*
 * Puts the bytes into a temporary file beside the target and then renames it over the target. The
 * temporary shares the target's folder because a rename cannot cross file systems. The helpers
 * report failures as error numbers, which ReplaceFile turns into one FileError after cleaning up.
 */
#include "prepare/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_error.h"

namespace chromaline {

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Creates a file of a name not yet taken beside `file`; returns its descriptor.
int CreateBeside(const std::filesystem::path& file, std::filesystem::path& created) {
  std::string stem = ".";
  stem.append(file.filename().string()).append(".part-").append(std::to_string(getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = file.parent_path() / std::string(stem).append("-").append(std::to_string(attempt));
    // O_EXCL makes a taken name fail with EEXIST, so no existing file is overwritten and the next
    // number is tried; any other error ends the search at once.
    const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// 0 when every byte is written and on disk, else the error number.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so EIO stands in for it and the loop cannot spin.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

void ReplaceFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  if (file.filename().empty()) throw FileError(file, "not a file name");
  std::filesystem::path part;
  const int fd = CreateBeside(file, part);
  if (fd < 0) throw FileError(file, "cannot create file: " + ErrnoText(errno));
  int error = WriteAll(fd, bytes);
  // Closing can still report a failed write, but an earlier error is kept because it is nearer the
  // cause.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(part.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(part.c_str());
    throw FileError(file, "cannot write file: " + ErrnoText(error));
  }
}

}  // namespace chromaline
