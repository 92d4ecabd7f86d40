#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it when
// the object goes away.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace chromaline::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& file);

// The names of the entries of `dir`, sorted: a test sees any temporary folder left behind.
std::vector<std::string> EntryNames(const std::filesystem::path& dir);

// Every file of `dir`, by name, with its bytes.
std::map<std::string, std::vector<unsigned char>> FilesIn(const std::filesystem::path& dir);

}  // namespace chromaline::test
