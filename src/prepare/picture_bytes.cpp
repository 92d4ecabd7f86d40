#include "prepare/picture_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/file_error.h"

namespace chromaline {

namespace {

// Closes the descriptor it was given, unless it is standard input.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ > STDIN_FILENO) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class StreamReader {
 public:
  StreamReader(const std::filesystem::path& file, int fd, std::size_t limit)
      : file_(file), fd_(fd), limit_(limit) {}

  // Reads at most `room` bytes into `buffer`; returns how many, 0 at the end.
  std::size_t Read(std::uint8_t* buffer, std::size_t room) {
    while (true) {
      const ssize_t got = ::read(fd_, buffer, room);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw FileError(file_, "cannot read file: " + std::string(std::strerror(errno)));
      total_ += static_cast<std::size_t>(got);
      if (total_ > limit_) throw FileError(file_, "too large");
      return static_cast<std::size_t>(got);
    }
  }

  // Reads to the end, keeping nothing.
  void Drain() {
    std::vector<std::uint8_t> scratch(std::size_t{1} << 16);
    while (Read(scratch.data(), scratch.size()) > 0) {
    }
  }

 private:
  const std::filesystem::path& file_;
  int fd_;
  std::size_t limit_;
  std::size_t total_ = 0;
};

// A regular file's size, or 0 for anything else (a pipe, a device, a terminal).
std::size_t RegularFileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    return static_cast<std::size_t>(st.st_size);
  }
  return 0;
}

}  // namespace

std::vector<std::uint8_t> ReadPictureBytes(const std::filesystem::path& file,
                                           const HeadCheck& worthKeeping, std::size_t limit) {
  const bool standardInput = file == kStandardInputName;
  const Descriptor fd(standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    throw FileError(file, "cannot open file: " + std::string(std::strerror(errno)));
  }
  const std::size_t known = RegularFileSize(fd.get());
  if (known > limit) throw FileError(file, "too large");
  StreamReader reader(file, fd.get(), limit);
  // One byte more than a regular file's size shows whether it grew meanwhile.
  std::vector<std::uint8_t> bytes(std::max(known + 1, kPictureHeadBytes));
  std::size_t size = 0;
  while (size < kPictureHeadBytes) {
    const std::size_t got = reader.Read(bytes.data() + size, bytes.size() - size);
    if (got == 0) break;
    size += got;
  }
  if (size == 0) throw FileError(file, "the file is empty");
  if (!worthKeeping(std::span(bytes.data(), std::min(size, kPictureHeadBytes)))) {
    if (known == 0) reader.Drain();  // a stream: an endless one must still end
    bytes.resize(std::min(size, kPictureHeadBytes));
    return bytes;
  }
  while (true) {
    if (size == bytes.size()) bytes.resize(std::min(bytes.size() * 2, limit + 1));
    const std::size_t got = reader.Read(bytes.data() + size, bytes.size() - size);
    if (got == 0) break;
    size += got;
  }
  bytes.resize(size);
  bytes.shrink_to_fit();
  return bytes;
}

}  // namespace chromaline
