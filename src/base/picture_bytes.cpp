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

// Read hands out a stream's bytes from pieces of this size.
constexpr std::size_t kReadPieceBytes = std::size_t{64} << 10;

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

std::size_t PictureStream::Read(std::uint8_t* buffer, std::size_t room) {
  if (taken_ == size_) {
    // Refilled in pieces: bytes_ keeps no more than one piece (or the head read before).
    Grow(kReadPieceBytes);
    taken_ = 0;
    size_ = ReadSome(bytes_.data(), bytes_.size());
  }
  const std::size_t count = std::min(room, size_ - taken_);
  std::memcpy(buffer, bytes_.data() + taken_, count);
  taken_ += count;
  return count;
}

std::size_t PictureStream::ReadAt(std::uint64_t at, std::uint8_t* buffer, std::size_t room) const {
  std::size_t done = 0;
  while (done < room) {
    const ssize_t got = ::pread(fd_, buffer + done, room - done, off_t(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(file_, "cannot read file: " + ErrnoText(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t PictureBytes::ReadAt(std::uint64_t at, std::uint8_t* buffer, std::size_t room) const {
  if (at >= size_) return 0;
  const std::size_t count = std::size_t(std::min<std::uint64_t>(room, size_ - at));
  if (!file_) {
    std::memcpy(buffer, memory_.data() + at, count);
    return count;
  }
  return file_->ReadAt(at, buffer, count);
}

std::vector<std::uint8_t> PictureBytes::Head(std::size_t count) const {
  std::vector<std::uint8_t> head(std::min(count, size_));
  head.resize(ReadAt(0, head.data(), head.size()));
  return head;
}

std::size_t PictureBytesCursor::Read(std::uint8_t* buffer, std::size_t room) {
  if (taken_ == piece_.size()) {
    at_ += piece_.size();
    piece_.resize(kReadPieceBytes);
    piece_.resize(bytes_.ReadAt(at_, piece_.data(), piece_.size()));
    taken_ = 0;
  }
  const std::size_t count = std::min(room, piece_.size() - taken_);
  std::memcpy(buffer, piece_.data() + taken_, count);
  taken_ += count;
  return count;
}

bool ReadsOnce(const std::filesystem::path& file) {
  struct stat st {};
  return file == kStandardInputName || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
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
