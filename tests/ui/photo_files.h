#pragma once
// Photograph-like pictures in the formats the preparation reads, drawn with libvips. Apart from
// the Qt tests' own files: GLib, under libvips, names members `signals`, which Qt defines.

#include <filesystem>
#include <vector>

namespace chromaline::test {

// The bytes of a `width` x `height` RGB picture in the format of `suffix` (".png", ".jpg").
std::vector<unsigned char> EncodePhoto(int width, int height, const char* suffix);

// Writes EncodePhoto in the format of the file's extension.
void WritePhoto(const std::filesystem::path& file, int width, int height);

// Writes a drawing, `width` x `height`: flat areas of a few colours with hard edges, in the
// format of the file's extension.
void WriteDrawing(const std::filesystem::path& file, int width, int height);

// Writes a `side` x `side` RGB TIFF, LZW-compressed: about a megabyte for 10000 x 10000, which
// takes the preparation seconds to decode.
void WriteBigLzwTiff(const std::filesystem::path& file, int side);

}  // namespace chromaline::test
