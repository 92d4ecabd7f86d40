#include "output/atari_executable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "base/checked_file.h"
#include "base/file_error.h"
#include "output/display_program.h"
#include "output/gedplus_screen.h"
#include "output/intermediate_files.h"
#include "output/machine_code.h"

namespace chromaline {

namespace {

// Memory map. ANTIC's screen address counter does not carry across a 4 KB boundary, so the
// bitmap lies in 4 KB blocks of 102 whole lines; every line of the display list loads its own
// address, which also gives every line the same DMA cycles and so the same timing.
constexpr std::uint16_t kBitmapStart = 0x2000;
constexpr int kLinesPerBlock = 4096 / kBitmapLineBytes;  // 102
constexpr std::uint16_t kDisplayList = 0x4800;           // 723 bytes within one 1 KB page
constexpr std::uint16_t kProgramStart = 0x4C00;
constexpr std::uint16_t kProgramEnd = 0xA000;  // below the cartridge area
constexpr std::uint16_t kRunAddressVector = 0x02E0;
// More than any output.mic or output.rcl holds.
constexpr std::size_t kMaxRasterFile = 1 << 20;

std::uint16_t LineAddress(int line) {
  return static_cast<std::uint16_t>(kBitmapStart + (line / kLinesPerBlock) * 0x1000 +
                                    (line % kLinesPerBlock) * kBitmapLineBytes);
}

std::vector<std::uint8_t> DisplayList(std::uint8_t anticMode) {
  std::vector<std::uint8_t> list;
  for (int line = 0; line < kWindowLines; ++line) {
    const std::uint16_t a = LineAddress(line);
    list.insert(list.end(),
                {static_cast<std::uint8_t>(0x40 | anticMode), static_cast<std::uint8_t>(a & 0xFF),
                 static_cast<std::uint8_t>(a >> 8)});
  }
  // Jump and wait for the vertical blank, back to the start.
  list.insert(list.end(), {0x41, kDisplayList & 0xFF, kDisplayList >> 8});
  return list;
}

using m6502::AppendBlock;

// The colour registers of a record's bytes, in record order (output/colour_registers.h).
struct RecordLayout {
  explicit RecordLayout(std::size_t recordSize) : registers(reg::RecordRegisters(recordSize)) {}
  std::size_t size() const { return registers.size(); }
  std::uint16_t address(std::size_t k) const { return reg::Address(registers[k]); }
  std::span<const std::uint8_t> registers;
};

using Record = std::array<std::uint8_t, 4>;

// The six colour records of every line, restart records skipped: each record is the register
// set of one segment, which is all the display program needs.
std::vector<std::array<Record, 6>> LineRecords(std::span<const std::uint8_t> raster,
                                               const RecordLayout& layout) {
  const std::size_t restart = raster[0] != 0 ? kRestartRecordSize : 0;
  std::size_t at = kRasterHeaderSize + layout.size();
  std::vector<std::array<Record, 6>> lines(kWindowLines);
  for (auto& line : lines) {
    at += restart;
    for (Record& r : line) {
      for (std::size_t k = 0; k < layout.size(); ++k) r[k] = raster[at + k];
      at += layout.size();
    }
  }
  return lines;
}

// The store that takes the registers from record `from` to record `to` at a border: the one
// change, or the first register stored again when nothing changes.
RegisterStore BorderStore(const RecordLayout& layout, const Record& from, const Record& to,
                          int line, int border) {
  std::optional<std::size_t> changed;
  for (std::size_t k = 0; k < layout.size(); ++k) {
    if (from[k] == to[k]) continue;
    if (changed) {
      throw std::invalid_argument("line " + std::to_string(line) +
                                  " changes more than one colour at border " +
                                  std::to_string(border) + "; the 6502 has time for one");
    }
    changed = k;
  }
  const std::size_t k = changed.value_or(0);
  return {layout.address(k), to[k]};
}

std::vector<LineStores> Stores(const RecordLayout& layout,
                               const std::vector<std::array<Record, 6>>& records) {
  std::vector<LineStores> lines(records.size());
  for (std::size_t n = 0; n < records.size(); ++n) {
    const auto& rec = records[n];
    // Every register again before every line: the same code length on every line, and a line
    // that restarts its colours needs no more.
    for (std::size_t k = 0; k < layout.size(); ++k) {
      lines[n].atStart.push_back({layout.address(k), rec[0][k]});
    }
    for (int b = 1; b < 6; ++b) {
      lines[n].atBorders[b - 1] = BorderStore(layout, rec[b - 1], rec[b], static_cast<int>(n), b);
    }
  }
  return lines;
}

// The timing offset of every window line: the run's for the converted lines, the last of those
// for the blank lines after them (which change nothing), output.rcl's when the run gave none.
std::vector<std::uint8_t> WindowOffsets(const Settings& s, std::span<const std::uint8_t> raster,
                                        std::span<const std::uint8_t> lineOffsets) {
  if (lineOffsets.size() > static_cast<std::size_t>(kWindowLines)) {
    throw std::invalid_argument("more line offsets than the window has lines");
  }
  if (lineOffsets.empty()) {
    if (s.automatic) {
      throw std::invalid_argument(
          "with \"Auto\" every line has its own timing offset, which output.rcl does not "
          "record: the executable needs the run's");
    }
    return std::vector<std::uint8_t>(kWindowLines, raster[1]);
  }
  std::vector<std::uint8_t> offsets(lineOffsets.begin(), lineOffsets.end());
  offsets.resize(kWindowLines, lineOffsets.back());
  return offsets;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
  const FilePtr f(std::fopen(file.c_str(), "rb"));
  if (!f) throw FileError(file, "cannot be read");
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 4096> chunk;
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), f.get())) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (bytes.size() > kMaxRasterFile) throw FileError(file, "is too large for a window's files");
  }
  if (std::ferror(f.get())) throw FileError(file, "cannot be read");
  return bytes;
}

}  // namespace

std::optional<std::string> ExecutableRefusal(const Settings& s) {
  if (!s.cpu6502()) {
    return "the executable runs on the 6502 only: no emulator here models the 65816 board, so "
           "nothing could check it";
  }
  // Measured on the emulated machine: in GTIA's 9-colour mode every 4x1 pixel is drawn one
  // colour clock (2 source pixels) right of where the preview has it (in the 16-shade mode it
  // is not), and no layout of the data or timing of the stores moves that grid, so the left
  // half of every pixel whose left neighbour has another colour would show that neighbour's,
  // and the pixels where a register changes take the wrong colour: 87.3 % of the window's
  // pixels matched the preview on examples/sunset.png, 81 to 82 % on a photo.
  if (s.PixelMode == PixelModes::kNineColours) {
    return "the executable cannot show the 9-colour mode: on the Atari the picture would appear "
           "shifted one colour clock (half a pixel) to the right, with wrong colours where the "
           "colour registers change, and about 13 % of its pixels (up to 19 % on photos) would "
           "differ from the preview. For an executable choose 4 colours or 16 shades; to keep 9 "
           "colours, open the editor file (.mch) in the TWR editor";
  }
  return std::nullopt;
}

std::vector<std::uint8_t> BuildAtariExecutable(const Settings& s,
                                               std::span<const std::uint8_t> bitmap,
                                               std::span<const std::uint8_t> raster,
                                               std::span<const std::uint8_t> lineOffsets) {
  if (const auto refusal = ExecutableRefusal(s)) throw std::invalid_argument(*refusal);
  if (bitmap.size() != kBitmapFileSize) throw std::invalid_argument("bitmap of the wrong size");
  if (raster.size() != RasterFileSize(s)) {
    throw std::invalid_argument("raster colour list of the wrong size for the settings");
  }
  // ANTIC mode E: 160 pixels of 4 colours; mode F under GTIA's 16 shades of the background's
  // hue. Both fetch 40 bytes a line, so the line timing is the same.
  const bool shades = s.SixteenShades();
  const ScreenMode mode = shades ? ScreenMode{0x0F, 0x40} : ScreenMode{0x0E, 0x00};
  const RecordLayout layout(static_cast<std::size_t>(ColorRecordSize(s)));
  const std::vector<std::uint8_t> offsets = WindowOffsets(s, raster, lineOffsets);
  // GED+ borders lie one CPU cycle right of the bitmap screen's: a screen of its own.
  if (s.TargetMode == kGedPlus) {
    return GedPlusExecutable(mode, offsets, bitmap, Stores(layout, LineRecords(raster, layout)));
  }
  const std::vector<std::uint8_t> program = DisplayProgram(
      kProgramStart, kDisplayList, mode, offsets, Stores(layout, LineRecords(raster, layout)));
  if (kProgramStart + program.size() > kProgramEnd) {
    throw std::invalid_argument("display program too long");
  }
  std::vector<std::uint8_t> xex = {0xFF, 0xFF};
  for (int first = 0; first < kWindowLines; first += kLinesPerBlock) {
    const int lines = std::min(kLinesPerBlock, kWindowLines - first);
    AppendBlock(xex, LineAddress(first),
                bitmap.subspan(static_cast<std::size_t>(first) * kBitmapLineBytes,
                               static_cast<std::size_t>(lines) * kBitmapLineBytes));
  }
  AppendBlock(xex, kDisplayList, DisplayList(mode.anticMode));
  AppendBlock(xex, kProgramStart, program);
  const std::array<std::uint8_t, 2> run = {kProgramStart & 0xFF, kProgramStart >> 8};
  AppendBlock(xex, kRunAddressVector, run);
  return xex;
}

void WriteAtariExecutable(const Settings& settings, const OutputNames& files,
                          const std::filesystem::path& xex,
                          std::span<const std::uint8_t> lineOffsets) {
  const std::vector<std::uint8_t> bitmap = ReadAll(files.bitmap);
  const std::vector<std::uint8_t> raster = ReadAll(files.raster);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = BuildAtariExecutable(settings, bitmap, raster, lineOffsets);
  } catch (const std::invalid_argument& e) {
    throw FileError(xex, std::string("cannot be made: ") + e.what());
  }
  WriteWholeFile(xex, bytes);
}

}  // namespace chromaline
