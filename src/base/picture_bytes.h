#pragma once
// A picture's bytes, read once from its source: a file, a named pipe, a pipe, a device or
// standard input ("-"). Nothing is opened twice, so a stream gives all it holds to one reader,
// and nothing is read beyond a fixed limit, so an endless stream ends too.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/cancel_flag.h"
#include "base/file_error.h"

namespace chromaline {

// The most bytes a picture file may hold: far beyond any photo or scan we prepare.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{256} << 20;

// How many bytes a picture's format is told from.
inline constexpr std::size_t kPictureHeadBytes = 32;

// One input, opened once and read front to back: first its head, then, when the reader wants
// them, the rest of its bytes. Every FileError names the input.
class PictureStream {
 public:
  // Opens `file` (standard input for "-"). Throws FileError "cannot open file: ...". With
  // `cancel`, a stream that has nothing to give (a named pipe without a writer, or whose writer
  // stalls) is waited for in short steps, and the reading throws StepCancelled once it is set.
  explicit PictureStream(const std::filesystem::path& file,
                         std::size_t limit = kMaxPictureFileBytes,
                         const CancelFlag* cancel = nullptr);
  ~PictureStream();
  PictureStream(const PictureStream&) = delete;
  PictureStream& operator=(const PictureStream&) = delete;

  // A regular file's size, or 0 for anything else (a pipe, a device, a terminal).
  std::size_t KnownSize() const { return knownSize_; }
  // True for anything but a regular file: its bytes can be read only once.
  bool IsStream() const { return !regular_; }

  // At least the first `count` bytes, fewer only when the input ends sooner; may hold more.
  // Throws "cannot read file: ..." or "too large".
  std::span<const std::uint8_t> Head(std::size_t count);

  // Every byte: those read so far and the rest to the end. Throws "cannot read file: ..." or
  // "too large" once more than the limit has come (at once for a regular file).
  std::vector<std::uint8_t> ReadAll();

  // The next bytes in order, those of Head first, up to `room`; 0 at the end. Only a piece is
  // held at a time, so a reader that takes its input in order never holds all of it. Throws as
  // ReadAll does ("too large" only once more than the limit has come).
  std::size_t Read(std::uint8_t* buffer, std::size_t room);

  // Up to `room` bytes of a regular file from offset `at`, without moving through the input:
  // fewer (or none) where the file ends, also when it was cut short after it was opened.
  // Throws "cannot read file: ...".
  std::size_t ReadAt(std::uint64_t at, std::uint8_t* buffer, std::size_t room) const;

 private:
  std::size_t ReadSome(std::uint8_t* buffer, std::size_t room);
  // Waits until the stream has bytes or has ended, checking `cancel_` meanwhile.
  void WaitReadable();
  void Grow(std::size_t size);
  void Reserve(std::size_t size);

  std::filesystem::path file_;
  std::size_t limit_;
  const CancelFlag* cancel_;
  int fd_ = -1;
  bool waits_ = false;
  bool regular_ = false;  // a stream opened without blocking, waited for in WaitReadable
  std::size_t knownSize_ = 0;
  std::size_t total_ = 0;  // every byte read, kept or not
  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;   // how many of bytes_ hold input
  std::size_t taken_ = 0;  // how many of those Read has handed out
};

// A picture's bytes for a reader that wants them in any order: held in memory, or left in a
// regular file and read through pread in the pieces asked for, so that a file of hundreds of
// megabytes costs no memory to look at or to decode. The file is not mapped: a file cut short
// by another program meanwhile would kill the process (SIGBUS) at the first mapped page past
// its new end, where a read just finds the end sooner and the decoder calls the file truncated.
class PictureBytes {
 public:
  PictureBytes() = default;
  // Bytes in memory, which must outlive this object and every copy of it.
  explicit PictureBytes(std::span<const std::uint8_t> memory)
      : memory_(memory), size_(memory.size()) {}
  // A regular file's bytes, as large as it was when opened.
  explicit PictureBytes(std::shared_ptr<const PictureStream> file)
      : file_(std::move(file)), size_(file_->KnownSize()) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The bytes when they are held in memory; empty when they are read from a file.
  std::span<const std::uint8_t> memory() const { return memory_; }

  // Up to `room` bytes from offset `at`; fewer (or none) at the end. Throws FileError as
  // PictureStream::ReadAt does.
  std::size_t ReadAt(std::uint64_t at, std::uint8_t* buffer, std::size_t room) const;
  // Up to `count` bytes from the start, copied.
  std::vector<std::uint8_t> Head(std::size_t count) const;

 private:
  std::span<const std::uint8_t> memory_;
  std::shared_ptr<const PictureStream> file_;
  std::size_t size_ = 0;
};

// Reads a PictureBytes from its start in order, a piece at a time, for a reader that takes its
// input in order in small steps (libpng asks for a few bytes at a time).
class PictureBytesCursor {
 public:
  explicit PictureBytesCursor(const PictureBytes& bytes) : bytes_(bytes) {}
  // The next bytes, up to `room`; 0 at the end. Throws as PictureBytes::ReadAt does.
  std::size_t Read(std::uint8_t* buffer, std::size_t room);

 private:
  const PictureBytes& bytes_;
  std::uint64_t at_ = 0;  // where the piece starts
  std::vector<std::uint8_t> piece_;
  std::size_t taken_ = 0;
};

// True when `file` can be read only once: standard input ("-"), and anything but a regular
// file (a named pipe, a device).
bool ReadsOnce(const std::filesystem::path& file);

// Tells from the first kPictureHeadBytes bytes (fewer for a shorter file) whether the rest is
// worth keeping.
using HeadCheck = std::function<bool(std::span<const std::uint8_t> head)>;

// Reads all of `file` (standard input for "-") in one pass. When `worthKeeping` says no to its
// head, nothing more is read and the head alone is returned. Throws FileError
// naming `file`: "cannot open file: ...", "cannot read file: ...", "the file is empty", or
// "too large" once more than `limit` bytes have come (at once for a regular file).
std::vector<std::uint8_t> ReadPictureBytes(const std::filesystem::path& file,
                                           const HeadCheck& worthKeeping,
                                           std::size_t limit = kMaxPictureFileBytes,
                                           const CancelFlag* cancel = nullptr);

}  // namespace chromaline
