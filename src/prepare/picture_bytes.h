#pragma once
// A picture's bytes, read once from its source: a file, a named pipe, a pipe, a device or
// standard input ("-"). Nothing is opened twice, so a stream gives all it holds to one reader,
// and nothing is read beyond a fixed limit, so an endless stream ends too.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace chromaline {

// The most bytes a picture file may hold: far beyond any photo or scan we prepare.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{256} << 20;

// The name that stands for standard input.
inline constexpr const char* kStandardInputName = "-";

// How many bytes a picture's format is told from.
inline constexpr std::size_t kPictureHeadBytes = 32;

// Tells from the first kPictureHeadBytes bytes (fewer for a shorter file) whether the rest is
// worth keeping.
using HeadCheck = std::function<bool(std::span<const std::uint8_t> head)>;

// Reads all of `file` (standard input for "-") in one pass. When `worthKeeping` says no to its
// head, the rest is only counted, not kept, and the head alone is returned. Throws FileError
// naming `file`: "cannot open file: ...", "cannot read file: ...", "the file is empty", or
// "too large" once more than `limit` bytes have come (at once for a regular file).
std::vector<std::uint8_t> ReadPictureBytes(const std::filesystem::path& file,
                                           const HeadCheck& worthKeeping,
                                           std::size_t limit = kMaxPictureFileBytes);

}  // namespace chromaline
