#pragma once
// Writing a file whole or not at all.

#include <cstdint>
#include <filesystem>
#include <span>

namespace chromaline {

// Writes `bytes` into a new file in the folder of `file` and renames it to `file` once it is
// written and flushed to disk. On any failure the new file is removed and `file` stays as it
// was. Throws FileError naming `file`.
void ReplaceFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace chromaline
