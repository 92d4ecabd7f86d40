#pragma once
// Checked file writing: every create, write and close that fails throws FileError naming the
// file and the reason, so no failed write can pass for a finished one.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <span>

namespace chromaline {

class OutputFile {
 public:
  // Creates `file`, or empties it when it exists.
  explicit OutputFile(const std::filesystem::path& file);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes and closes; a failure here (a full disk, say) is reported like a failed write.
  void Close();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

// Creates `file` and writes `bytes` to it.
void WriteWholeFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Checks, before anything is written, that `dir` is an existing directory and that none of
// `names` in it is something other than a regular file that could be replaced. Throws
// FileError naming the offending path.
void CheckOutputTargets(const std::filesystem::path& dir, std::initializer_list<const char*> names);

// The same check for files given by path: each file's folder must exist, and the file must be
// absent or a regular file.
void CheckOutputPaths(std::initializer_list<std::filesystem::path> files);

}  // namespace chromaline
