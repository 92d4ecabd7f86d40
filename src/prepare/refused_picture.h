#pragma once
// What a picture that the plain loader refused is, said under the name `shown`: a PNG's own
// figures, another format's size from its header, or that it is no picture at all.

#include <filesystem>
#include <string>

namespace chromaline {

std::string RefusedPictureText(const std::filesystem::path& file, const std::string& shown);

}  // namespace chromaline
