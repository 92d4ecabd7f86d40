#pragma once
// The tool's side of any picture in: the prepared picture with its notes, the places it (and a
// preview beside it) may be written to, and the `prepare` command.

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "prepare/picture_header.h"
#include "prepare/prepared_picture.h"

namespace chromaline::cli {

// Pictures prepared at once share the memory one picture alone may take. No more run at once
// than leaves each the share that still takes any ordinary photo (192 MB / 64 MB: three).
inline constexpr std::size_t kMostPreparedAtOnce =
    std::size_t(kDefaultDecodeBudget / kSmallestDecodeBudget);

// How many pictures a run with `o` prepares at once.
std::size_t PreparedAtOnce(const Options& o);

// Prepares `picture` as the options say, for the palette, distance and pixel width of
// `settings`, with the defaults of the picture's look (which also set the dither within the
// registers and Refine in `settings`, where no option chose them); each note of the
// preparation goes to `err` as "chromaline-cli: PICTURE: note", and with --verbose the look.
// Throws FileError naming the picture.
PreparedPicture PrepareForRun(const Options& o, Settings& settings,
                              const std::filesystem::path& picture, std::ostream& err);

// Throws FileError naming `target` when writing the `what` ("preview", "prepared picture")
// there would replace `picture` itself or a picture of a format other than PNG: once any
// picture can be prepared, a photo named where a PNG goes is one to convert, not to replace.
void CheckNotAPictureToConvert(const std::filesystem::path& target,
                               const std::filesystem::path& picture, std::string_view what);

// Checks the place of a prepared picture's file as above, and as every output's place is
// checked: its folder exists and nothing but a file is there.
void CheckPreparedPlace(const std::filesystem::path& file, const std::filesystem::path& picture);

// True when the preparation reads `picture` (a PNG of any kind, or another format it knows), or
// when it cannot be looked at again (standard input, a pipe): whether --prepare may take it.
bool PreparationMayRead(const std::filesystem::path& picture);

// One line on what `picture` is: "logo.png is 640 x 400, RGB, 8 bits a channel" for a PNG,
// "photo.jpg is a JPEG picture, 4000 x 3000" for a picture the preparation reads.
std::string DescribePicture(const std::filesystem::path& picture);

// `prepare INPUT OUTPUT.png`: OUTPUT.png is replaced whole or not at all.
int PrepareCommand(const Options& o, const Settings& settings, std::ostream& out,
                   std::ostream& err);

}  // namespace chromaline::cli
