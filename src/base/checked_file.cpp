/*
 * Writes a file and turns failures to create, write, flush or close it into a FileError with its
 * path. Writes may follow one another, and Close must come last, since the destructor neither
 * syncs nor reports errors. After Close or Fail the stream pointer is null, so a second Close does
 * nothing and a later Write throws.
 */
#include "base/checked_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "base/file_error.h"

namespace chromaline {

OutputFile::OutputFile(const std::filesystem::path& file, PartialFile onFailure)
    : path_(file), onFailure_(onFailure) {
  // Never through a link: a link planted where a file goes must not send the bytes elsewhere.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) file_ = fdopen(fd, "wb");
  if (!file_) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    if (fd >= 0) close(fd);
    throw FileError(path_, std::string("cannot create file: ") + std::strerror(error));
  }
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

void OutputFile::Write(const void* data, std::size_t size) {
  if (!file_) throw FileError(path_, "write after close");
  if (size == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) Fail(errno);
}

void OutputFile::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  // On the disk before the file may be renamed into place: a crash must not leave it empty.
  const int fd = fileno(f);
  // EINVAL from fsync means the target, a pipe for example, does not support syncing, so it counts
  // as flushed.
  const bool flushed = std::fflush(f) == 0 && (fsync(fd) == 0 || errno == EINVAL);
  const int flushErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!flushed || !closed) Fail(flushed ? errno : flushErrno);
}

void OutputFile::Fail(int error) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (onFailure_ == PartialFile::kRemove) {
    std::error_code ignored;
    // symlink_status does not follow links, so a link or a device such as /dev/null is left in
    // place.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path_, ignored))) {
      std::filesystem::remove(path_, ignored);
    }
  }
  throw FileError(path_, std::string("cannot write: ") + std::strerror(error));
}

void WriteWholeFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                    PartialFile onFailure) {
  OutputFile out(file, onFailure);
  out.Write(bytes);
  out.Close();
}

}  // namespace chromaline
