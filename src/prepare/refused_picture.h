#pragma once
// What a picture that the plain loader refused is, said under the name `shown`: a PNG's own
// figures, another format's size from its header, or that it is no picture at all.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace chromaline {

std::string RefusedPictureText(const std::filesystem::path& file, const std::string& shown);
// The same from the bytes of `file` read already.
std::string RefusedPictureText(std::span<const std::uint8_t> bytes,
                               const std::filesystem::path& file, const std::string& shown);

}  // namespace chromaline
