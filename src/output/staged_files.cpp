#include "output/staged_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/file_error.h"

namespace chromaline {

StagedFiles::StagedFiles(const std::filesystem::path& dir) {
  std::string pattern = (dir / ".chromaline-XXXXXX").string();
  errno = 0;
  if (!mkdtemp(pattern.data())) {
    throw FileError(dir, std::string("cannot create a temporary folder: ") + std::strerror(errno));
  }
  folder_ = pattern;
}

StagedFiles::~StagedFiles() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path StagedFiles::Stage(const std::filesystem::path& target) {
  std::filesystem::path temp = folder_ / target.filename();
  for (const auto& entry : staged_) {
    if (entry.first == temp) {
      throw std::invalid_argument("staged twice: " + target.filename().string());
    }
  }
  staged_.emplace_back(temp, target);
  return temp;
}

void StagedFiles::Commit() {
  for (const auto& [temp, target] : staged_) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(temp, ec)) throw FileError(target, "was not written");
  }
  for (const auto& [temp, target] : staged_) {
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) throw FileError(target, "cannot replace file: " + ec.message());
  }
  staged_.clear();
}

}  // namespace chromaline
