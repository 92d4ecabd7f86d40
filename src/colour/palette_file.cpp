#include "colour/palette_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_error.h"

namespace chromaline {

namespace {

constexpr std::size_t kColours = std::tuple_size_v<Palette>;
constexpr std::size_t kRawSize = kColours * 3;  // 768: raw files and .act without a footer
constexpr std::size_t kActSize = kRawSize + 4;  // 772: .act with count and transparent index
constexpr long kMaxFileSize = 1 << 20;          // far above any palette; bounds the read

constexpr std::string_view kJascHeader = "JASC-PAL";
constexpr std::string_view kGimpHeader = "GIMP Palette";
constexpr std::string_view kJascVersion = "0100";
// No JASC-PAL writer stores more colours than this; a larger count is damage, not a palette.
constexpr std::size_t kMaxJascColours = 65536;

using Colours = std::vector<ColorValue>;

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string::npos; }

// Only printable text is quoted in a message: a binary file's bytes are described instead.
bool IsPrintable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

std::string TooFew(std::size_t count) {
  return "holds " + std::to_string(count) + " colours; a palette needs 256";
}

// The file's lines without their line ends (LF, CR LF, or CR alone as older editors write).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    lines.push_back(text.substr(0, end));
    const bool crlf = text.substr(end, 2) == "\r\n";
    text.remove_prefix(std::min(end + (crlf ? 2 : 1), text.size()));
  }
  return lines;
}

// The next whitespace-separated number of `line` as a colour component, or -1.
int NextComponent(std::string_view& line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return -1;
  line.remove_prefix(start);
  int value = -1;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  const bool separated = end == line.data() + line.size() || *end == ' ' || *end == '\t';
  if (ec != std::errc() || !separated || value < 0 || value > 255) return -1;
  line.remove_prefix(static_cast<std::size_t>(end - line.data()));
  return value;
}

// "R G B" at the start of line `number` (counted from 1); the rest of the line is left alone.
ColorValue ParseRgb(std::string_view line, std::size_t number, const std::filesystem::path& file) {
  int rgb[3];
  for (int& c : rgb) {
    c = NextComponent(line);
    if (c < 0) {
      throw FileError(file,
                      "line " + std::to_string(number) + ": expected three colour values 0 to 255");
    }
  }
  return MakeColor(static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                   static_cast<std::uint8_t>(rgb[2]));
}

// The count of line 3, checked against what any JASC-PAL file holds and against the colour
// lines that follow it (blank lines at the end are allowed).
std::size_t JascCount(const std::vector<std::string_view>& lines,
                      const std::filesystem::path& file) {
  std::size_t count = 0;
  std::string_view countLine = lines.size() > 2 ? lines[2] : std::string_view{};
  countLine = countLine.substr(0, countLine.find_last_not_of(" \t") + 1);  // as line 2
  const auto [end, ec] =
      std::from_chars(countLine.data(), countLine.data() + countLine.size(), count);
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && count > kMaxJascColours)) {
    throw FileError(file, "line 3: " + std::string(countLine) +
                              " colours is more than a JASC-PAL file holds (at most " +
                              std::to_string(kMaxJascColours) + ")");
  }
  if (ec != std::errc() || end != countLine.data() + countLine.size()) {
    throw FileError(file, "line 3: expected the number of colours");
  }
  if (count < kColours) throw FileError(file, TooFew(count));
  std::size_t present = lines.size() - 3;
  while (present > count && IsBlank(lines[3 + present - 1])) --present;
  // A blank line among the colours would otherwise be counted as one and blamed elsewhere.
  std::size_t filled = present;
  while (filled > 0 && IsBlank(lines[3 + filled - 1])) --filled;
  for (std::size_t i = 0; i < std::min(filled, count); ++i) {
    if (IsBlank(lines[3 + i])) {
      throw FileError(file, "line " + std::to_string(4 + i) +
                                ": blank line between colours; each of the " +
                                std::to_string(count) + " colour lines holds three values");
    }
  }
  if (present < count) {
    throw FileError(file, "ends after " + std::to_string(present) + " of its " +
                              std::to_string(count) + " colours");
  }
  if (present > count) {
    throw FileError(file, "line " + std::to_string(4 + count) + ": more colours than the " +
                              std::to_string(count) + " that line 3 counts");
  }
  return count;
}

Colours ParseJasc(const std::vector<std::string_view>& lines, const std::filesystem::path& file) {
  std::string_view version = lines.size() > 1 ? lines[1] : std::string_view{};
  version = version.substr(0, version.find_last_not_of(" \t") + 1);
  if (version != kJascVersion) {
    const std::string read = " (" + std::string(kJascVersion) + " is read)";
    if (!IsPrintable(version)) {
      throw FileError(file, "line 2: binary bytes where the JASC-PAL version belongs" + read);
    }
    throw FileError(file, "line 2: unknown JASC-PAL version \"" +
                              std::string(version.substr(0, 16)) + "\"" + read);
  }
  const std::size_t count = JascCount(lines, file);
  Colours colours;
  for (std::size_t i = 0; i < count; ++i) {
    const ColorValue c = ParseRgb(lines[3 + i], 4 + i, file);  // every line is checked
    if (i < kColours) colours.push_back(c);
  }
  return colours;
}

bool IsGimpNote(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return true;
  line.remove_prefix(start);
  return line[0] == '#' || line.starts_with("Name:") || line.starts_with("Columns:");
}

Colours ParseGimp(const std::vector<std::string_view>& lines, const std::filesystem::path& file) {
  Colours colours;
  for (std::size_t i = 1; i < lines.size() && colours.size() < kColours; ++i) {
    if (!IsGimpNote(lines[i])) colours.push_back(ParseRgb(lines[i], i + 1, file));
  }
  if (colours.size() < kColours) throw FileError(file, TooFew(colours.size()));
  return colours;
}

Colours ParseTriples(std::span<const std::uint8_t> bytes) {
  Colours colours;
  for (std::size_t i = 0; i < kColours; ++i) {
    colours.push_back(MakeColor(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]));
  }
  return colours;
}

// Our own export: the 128 even entries, then 128 black lines. No real Atari palette has eight
// whole hues of black, so this cannot be mistaken for one.
bool IsOwnExport(const Colours& colours) {
  return std::all_of(colours.begin() + kColours / 2, colours.end(),
                     [](ColorValue c) { return c == 0; });
}

Palette ToPalette(const Colours& colours, bool evenEntriesOnly) {
  Palette palette{};
  for (std::size_t i = 0; i < kColours; ++i) {
    palette[i] = evenEntriesOnly ? colours[i / 2] : colours[i];
  }
  return palette;
}

}  // namespace

Palette ParsePaletteFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& file) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Some editors begin a text file with the UTF-8 byte-order mark; it is no part of the header.
  if (text.starts_with("\xEF\xBB\xBF") && bytes.size() != kRawSize && bytes.size() != kActSize) {
    text.remove_prefix(3);
  }
  if (text.starts_with(kJascHeader)) {
    const Colours colours = ParseJasc(Lines(text), file);
    return ToPalette(colours, IsOwnExport(colours));
  }
  if (text.starts_with(kGimpHeader)) return ToPalette(ParseGimp(Lines(text), file), false);
  if (bytes.size() == kActSize) {
    const std::size_t count = std::size_t{bytes[kRawSize]} << 8 | bytes[kRawSize + 1];
    if (count < kColours) throw FileError(file, TooFew(count));
    if (count > kColours) {
      throw FileError(file, "its colour count says " + std::to_string(count) +
                                "; an .act file holds at most 256 colours");
    }
  }
  if (bytes.size() == kRawSize || bytes.size() == kActSize) {
    return ToPalette(ParseTriples(bytes), false);
  }
  throw FileError(file,
                  "not a palette file (JASC-PAL, GIMP palette, or 768 or 772 bytes of colours)");
}

Palette ReadPaletteFile(const std::filesystem::path& file) {
  const auto close = [](std::FILE* f) { std::fclose(f); };
  errno = 0;
  const std::unique_ptr<std::FILE, decltype(close)> f(std::fopen(file.c_str(), "rb"), close);
  if (!f) throw FileError(file, "cannot open file: " + std::string(std::strerror(errno)));
  std::vector<std::uint8_t> bytes(kMaxFileSize + 1);
  const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), f.get());
  if (std::ferror(f.get())) {
    throw FileError(file, "cannot read file: " + std::string(std::strerror(errno)));
  }
  if (size > static_cast<std::size_t>(kMaxFileSize)) {
    throw FileError(file, "too large for a palette file");
  }
  bytes.resize(size);
  return ParsePaletteFile(bytes, file);
}

}  // namespace chromaline
