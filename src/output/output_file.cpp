#include "output/output_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "base/file_error.h"

namespace chromaline {

namespace {

std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& file) : path_(file) {
  errno = 0;
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) throw FileError(path_, Reason("cannot create file"));
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

void OutputFile::Write(const void* data, std::size_t size) {
  if (!file_) throw FileError(path_, "write after close");
  if (size == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) throw FileError(path_, Reason("cannot write"));
}

void OutputFile::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  const bool flushed = std::fflush(f) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!flushed) errno = flushErrno;
  if (!flushed || !closed) throw FileError(path_, Reason("cannot write"));
}

void WriteWholeFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  OutputFile out(file);
  out.Write(bytes);
  out.Close();
}

namespace {

void CheckFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  const auto dirStatus = std::filesystem::status(dir, ec);
  if (!std::filesystem::exists(dirStatus)) throw FileError(dir, "output folder does not exist");
  if (!std::filesystem::is_directory(dirStatus)) throw FileError(dir, "not a folder");
}

void CheckReplaceable(const std::filesystem::path& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    throw FileError(path, std::filesystem::is_directory(st) ? "is a folder, not a file"
                                                            : "is not a regular file");
  }
}

}  // namespace

void CheckOutputTargets(const std::filesystem::path& dir,
                        std::initializer_list<const char*> names) {
  CheckFolder(dir);
  for (const char* name : names) CheckReplaceable(dir / name);
}

void CheckOutputPaths(std::initializer_list<std::filesystem::path> files) {
  for (const auto& file : files) {
    const auto dir = file.parent_path();
    CheckFolder(dir.empty() ? std::filesystem::path(".") : dir);
    CheckReplaceable(file);
  }
}

}  // namespace chromaline
