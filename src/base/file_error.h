#pragma once
// The one error type of the core: a file could not be read, decoded, created or written.
// what() reads "FILE: problem", so every front end can show it as it stands.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace chromaline {

class FileError : public std::runtime_error {
 public:
  FileError(const std::filesystem::path& file, const std::string& problem)
      : std::runtime_error(file.string() + ": " + problem), file_(file), problem_(problem) {}
  const std::filesystem::path& file() const { return file_; }
  const std::string& problem() const { return problem_; }

 private:
  std::filesystem::path file_;
  std::string problem_;
};

}  // namespace chromaline
