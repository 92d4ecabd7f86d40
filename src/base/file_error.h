#pragma once
// The one error type of the core: a file could not be read, decoded, created or written.
// what() reads "FILE: problem", so every front end can show it as it stands.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace chromaline {

// The name that stands for standard input where a file name is expected.
inline constexpr const char* kStandardInputName = "-";

// How a file is named to the user: standard input by that name, not by "-".
inline std::string ShownFileName(const std::filesystem::path& file) {
  return file == kStandardInputName ? std::string("standard input") : file.string();
}

class FileError : public std::runtime_error {
 public:
  FileError(const std::filesystem::path& file, const std::string& problem)
      : std::runtime_error(ShownFileName(file) + ": " + problem), file_(file), problem_(problem) {}
  const std::filesystem::path& file() const { return file_; }
  const std::string& problem() const { return problem_; }

 private:
  std::filesystem::path file_;
  std::string problem_;
};

}  // namespace chromaline
