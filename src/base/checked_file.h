#pragma once
// Checked file access for the whole core: every create, write and close that fails throws
// FileError naming the file and the reason, so no failed write can pass for a finished one.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

namespace chromaline {

// Closes a C stream; for files that are only read, where a failed close loses nothing.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// What a failed write or close leaves behind. A file is removed only when it is a regular
// file, never a device or the target of a link.
enum class PartialFile {
  kRemove,  // the default: nothing half-written stays to pass for a finished file
  kKeep,    // the bytes written so far stay
};

class OutputFile {
 public:
  // Creates `file`, or empties it when it exists; never through a link. Close flushes the bytes to
  // the disk, so that a file renamed into place afterwards is whole even after a crash.
  explicit OutputFile(const std::filesystem::path& file,
                      PartialFile onFailure = PartialFile::kRemove);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes and closes; a failure here (a full disk, say) is reported like a failed write.
  void Close();
  const std::filesystem::path& path() const { return path_; }

 private:
  [[noreturn]] void Fail(int error);

  std::filesystem::path path_;
  PartialFile onFailure_;
  std::FILE* file_ = nullptr;
};

// Creates `file` and writes `bytes` to it.
void WriteWholeFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                    PartialFile onFailure = PartialFile::kRemove);

}  // namespace chromaline
