#include "base/picture_bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/file_error.h"

namespace chromaline {

namespace {

// A regular file's size, or 0 for anything else (a pipe, a device, a terminal).
std::size_t RegularFileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    return static_cast<std::size_t>(st.st_size);
  }
  return 0;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// A stream is read in pieces of this size into room reserved once.
constexpr std::size_t kStreamChunkBytes = std::size_t{1} << 20;

// How often a cancellable read of a silent stream looks at its flag.
constexpr int kCancelCheckMs = 20;

}  // namespace

PictureStream::PictureStream(const std::filesystem::path& file, std::size_t limit,
                             const CancelFlag* cancel)
    : file_(file), limit_(limit), cancel_(cancel) {
  ThrowIfCancelled(cancel_);
  // Cancellable, a named pipe is opened without waiting for its writer: WaitReadable waits.
  const bool standardInput = file == kStandardInputName;
  const int flags = O_RDONLY | O_CLOEXEC | (cancel_ && !standardInput ? O_NONBLOCK : 0);
  fd_ = standardInput ? STDIN_FILENO : ::open(file.c_str(), flags);
  if (fd_ < 0) throw FileError(file_, "cannot open file: " + ErrnoText(errno));
  knownSize_ = RegularFileSize(fd_);
  struct stat st {};
  regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  waits_ = (flags & O_NONBLOCK) != 0 && !regular_;
}

PictureStream::~PictureStream() {
  if (fd_ > STDIN_FILENO) ::close(fd_);
}

void PictureStream::WaitReadable() {
  while (true) {
    pollfd ready{fd_, POLLIN, 0};
    const int got = ::poll(&ready, 1, kCancelCheckMs);
    if (got < 0 && errno != EINTR) throw FileError(file_, "cannot read file: " + ErrnoText(errno));
    ThrowIfCancelled(cancel_);
    // Bytes, the writer's end (POLLHUP), or an error the read reports.
    if (got > 0) return;
  }
}

std::size_t PictureStream::ReadSome(std::uint8_t* buffer, std::size_t room) {
  while (true) {
    ThrowIfCancelled(cancel_);
    if (waits_) WaitReadable();
    const ssize_t got = ::read(fd_, buffer, room);
    if (got < 0 && (errno == EINTR || (waits_ && errno == EAGAIN))) continue;
    if (got < 0) throw FileError(file_, "cannot read file: " + ErrnoText(errno));
    total_ += static_cast<std::size_t>(got);
    if (total_ > limit_) throw FileError(file_, "too large");
    return static_cast<std::size_t>(got);
  }
}

void PictureStream::Grow(std::size_t size) {
  if (bytes_.size() < size) bytes_.resize(size);
}

void PictureStream::Reserve(std::size_t size) {
  // Done once, before the bulk arrives: what was read so far (the head) is all a move copies.
  if (bytes_.capacity() < size) bytes_.reserve(size);
}

std::span<const std::uint8_t> PictureStream::Head(std::size_t count) {
  // The head only: a file whose head is refused costs no more memory than that.
  Grow(std::max(count, kPictureHeadBytes));
  while (size_ < count) {
    const std::size_t got = ReadSome(bytes_.data() + size_, bytes_.size() - size_);
    if (got == 0) break;
    size_ += got;
  }
  return std::span(bytes_.data(), size_);
}

std::vector<std::uint8_t> PictureStream::ReadAll() {
  if (knownSize_ > limit_) throw FileError(file_, "too large");
  // The buffer is sized once and never moved, so the input is held once: a regular file's size
  // and one byte more (showing whether it grew meanwhile), or for a stream room up to the limit,
  // of which only the pages the stream fills are ever touched.
  Reserve(knownSize_ > 0 ? knownSize_ + 1 : limit_ + 1);
  while (true) {
    if (size_ == bytes_.capacity()) Reserve(std::min(size_ * 2, limit_ + 1));  // a file grew
    if (size_ == bytes_.size()) Grow(std::min(size_ + kStreamChunkBytes, bytes_.capacity()));
    const std::size_t got = ReadSome(bytes_.data() + size_, bytes_.size() - size_);
    if (got == 0) break;
    size_ += got;
  }
  bytes_.resize(size_);
  size_ = 0;
  return std::move(bytes_);
}

std::vector<std::uint8_t> ReadPictureBytes(const std::filesystem::path& file,
                                           const HeadCheck& worthKeeping, std::size_t limit,
                                           const CancelFlag* cancel) {
  PictureStream stream(file, limit, cancel);
  if (stream.KnownSize() > limit) throw FileError(file, "too large");
  const std::span<const std::uint8_t> head = stream.Head(kPictureHeadBytes);
  if (head.empty()) throw FileError(file, "the file is empty");
  const std::span<const std::uint8_t> sniffed =
      head.first(std::min(head.size(), kPictureHeadBytes));
  // Not a picture: the head tells, and nothing more is read, so an endless stream or device
  // is told for what it is at once.
  if (!worthKeeping(sniffed)) return std::vector<std::uint8_t>(sniffed.begin(), sniffed.end());
  return stream.ReadAll();
}

}  // namespace chromaline
