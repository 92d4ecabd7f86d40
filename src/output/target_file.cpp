#include "output/target_file.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/line_segments.h"
#include "output/intermediate_files.h"

namespace chromaline {

namespace {

constexpr int kSlots = kSegments6502;  // the change slots of a line program
constexpr int kProgramBytes = static_cast<int>(mch::kProgramBytes);
constexpr std::size_t kColorTables = mch::kColourTableCount;

using reg::kColbk;
using reg::kColpf0;
using reg::kColpf1;
using reg::kColpf2;
using reg::kNoColor;

// Step codes of a line program.
constexpr std::uint8_t kLoadA = 1;
constexpr std::uint8_t kLoadX = 2;
constexpr std::uint8_t kLoadY = 3;
constexpr std::uint8_t kStoreA = 129;
constexpr std::uint8_t kStoreX = 130;
constexpr std::uint8_t kStoreY = 131;

// Register image entries 4 to 7 while the background may change.
constexpr std::array<std::uint8_t, 4> kLooseBackgroundImage = {32, 40, 207, 215};

// Register image entry 27 (PRIOR), the same in every file.
constexpr std::uint8_t kPriorValue = 20;

// The last five bytes of a file with restart records, outside DLI mode.
constexpr std::array<std::uint8_t, mch::kTailBytes> kRestartTail = {0, 1, 1, 1, 0};

// The 65816 line has 31 colour records but the editor runs the 6-slot program of the 6502.
// Row t, entry s: the first 65816 record whose segment starts at or after the left edge of
// 6502 segment s at timing offset t; slot s takes the records up to the next slot's first.
using SlotFirstRecords = std::array<std::array<int, kSlots>, kOffsetCount>;

constexpr SlotFirstRecords FirstRecordsOfSlots() {
  SlotFirstRecords first{};
  for (int t = 0; t < kOffsetCount; ++t) {
    int edge = 0;
    int record = 0;
    int recordStart = 0;
    for (int s = 0; s < kSlots; ++s) {
      while (recordStart < edge) recordStart += Segments65816[record++];
      first[t][s] = record;
      edge += Segments6502[t][s];
    }
  }
  return first;
}

// True when every 6502 segment border at every offset is also a 65816 segment border, so that
// no 65816 segment lies across two slots.
constexpr bool BordersCoincide() {
  for (int t = 0; t < kOffsetCount; ++t) {
    int edge = 0;
    for (int s = 0; s < kSlots; ++s) {
      int start = 0;
      for (int r = 0; start < edge; ++r) start += Segments65816[r];
      if (start != edge) return false;
      edge += Segments6502[t][s];
    }
  }
  return true;
}

constexpr SlotFirstRecords kSlotFirstRecord65816 = FirstRecordsOfSlots();

static_assert(BordersCoincide());
// Each offset step moves every slot after the first on by one 65816 record.
static_assert([] {
  for (int t = 0; t < kOffsetCount; ++t) {
    if (kSlotFirstRecord65816[t] !=
        std::array<int, kSlots>{0, 1 + t, 5 + t, 11 + t, 17 + t, 23 + t}) {
      return false;
    }
  }
  return true;
}());

// Reads a byte list from its start; past its end every byte reads as 0.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t Next() { return pos_ < bytes_.size() ? bytes_[pos_++] : std::uint8_t{0}; }
  void Read(std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = Next();
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Turns output.rcl into the register image, the restart tables and the line programs.
// One object serves one build, so every table starts from zeros.
class TargetFileBuilder {
 public:
  TargetFileBuilder(std::span<const std::uint8_t> rcl, const Settings& settings)
      : rcl_(rcl),
        settings_(settings),
        recordSize_(ColorRecordSize(settings)),
        recordsPerLine_(settings.SegmentsPerLine()) {}

  // Reads the raster list, fixes the constant register entry and lays out the whole file.
  std::vector<std::uint8_t> Build(std::span<const std::uint8_t> mic);

 private:
  void ReadRasterList();
  std::vector<std::uint8_t> Assemble(std::span<const std::uint8_t> mic) const;
  void ReadHeaderAndFirstRecord();
  void ReadLineChanges4();
  void ReadLineChanges9();
  void ReadLineChanges16();
  void ReadLineChanges65816();
  void ReadRestartRecord();
  // Lays CurrentColors into the register entries 18 to 26 of `image`.
  void LayColors(std::array<std::uint8_t, reg::kCount>& image) const;
  void KeepLineStartColors();
  // Compares one record with CurrentColors; on a difference takes only the first differing
  // byte, marks it stored and puts it in slot s. Returns whether it did.
  bool TakeFirstChange(const std::uint8_t* record, int s);
  std::uint8_t RegisterOfByte(std::size_t k) const;
  void AppendLineProgram();
  void AppendStep(std::uint8_t code, std::uint8_t value);
  std::uint8_t ModeByte() const;
  std::uint8_t TimingByte() const;
  bool RestartLayout() const { return settings_.raster_reload; }

  ByteReader rcl_;
  const Settings& settings_;
  const std::size_t recordSize_;
  const int recordsPerLine_;

  std::array<std::uint8_t, kRasterHeaderSize> header_{};
  bool restartRecords_ = false;

  std::array<std::uint8_t, kMaxColorRecordSize> CurrentColors{};
  std::array<std::uint8_t, kSlots> SlotValues{};
  std::array<std::uint8_t, kSlots> SlotRegisters{};
  std::array<std::uint8_t, kRestartRecordSize> restart_{};  // t1, t2, t3
  std::array<std::uint8_t, 3> RestartTargets{};
  int line_ = 0;
  int StepCount = 0;

  std::array<std::uint8_t, reg::kCount> RegisterImage{};
  std::array<std::array<std::uint8_t, kWindowLines>, kRestartRecordSize> RestartTables{};
  // Per line, the colours in force when the line starts, in the order of the nine tables.
  std::array<std::array<std::uint8_t, kColorTables>, kWindowLines> LineStartColors{};
  std::array<std::array<std::uint8_t, kProgramBytes>, kWindowLines> RegisterProgram{};
};

void TargetFileBuilder::ReadHeaderAndFirstRecord() {
  rcl_.Read(header_.data(), header_.size());
  restartRecords_ = header_[0] == 1 && recordSize_ == 4;
  rcl_.Read(CurrentColors.data(), recordSize_);
  if (header_[3] == 0) std::copy_n(kLooseBackgroundImage.begin(), 4, RegisterImage.begin() + 4);
  LayColors(RegisterImage);
}

// The 9-colour mode puts colour 0 into entry 26 and colours 5 to 8 into 18 to 21, so that the
// nine tables (26, 22 to 25, 18 to 21) hold colours 0 to 8 in order.
void TargetFileBuilder::LayColors(std::array<std::uint8_t, reg::kCount>& image) const {
  const auto& c = CurrentColors;
  if (recordSize_ == 4) {
    image[kColpf0] = c[0];
    image[kColpf1] = c[1];
    image[kColpf2] = c[2];
    image[kColbk] = c[3];
  } else if (recordSize_ == 9) {
    for (std::size_t t = 0; t < mch::kTableRegisters.size(); ++t) {
      image[mch::kTableRegisters[t]] = c[t];
    }
  } else {
    image[kColbk] = c[0];
  }
}

// A reader that starts every line from the tables and one that carries the registers over then
// see the same colours: the tables never hold a colour the programs have not stored yet (in DLI
// mode, where every store acts before the line, they hold the colours the line's stores leave).
void TargetFileBuilder::KeepLineStartColors() {
  std::array<std::uint8_t, reg::kCount> image{};
  LayColors(image);
  for (std::size_t t = 0; t < kColorTables; ++t) {
    LineStartColors[line_][t] = image[mch::kTableRegisters[t]];
  }
}

void TargetFileBuilder::ReadRasterList() {
  ReadHeaderAndFirstRecord();
  SlotValues.fill(0);
  SlotRegisters.fill(kNoColor);
  restart_.fill(0);
  RestartTargets = restartRecords_ ? std::array<std::uint8_t, 3>{kColpf0, kColpf1, kColpf2}
                                   : std::array<std::uint8_t, 3>{kNoColor, kNoColor, kNoColor};
  for (line_ = 0; line_ < kWindowLines; ++line_) {
    RegisterProgram[line_].fill(0);
    StepCount = 0;
    ReadRestartRecord();
    const bool dli = settings_.TargetMode == kDli;
    if (!dli) KeepLineStartColors();
    if (recordsPerLine_ != kSlots) {
      ReadLineChanges65816();
    } else if (recordSize_ == 4) {
      ReadLineChanges4();
    } else if (recordSize_ == 9) {
      ReadLineChanges9();
    } else {
      ReadLineChanges16();
    }
    // In DLI mode the tables reload the registers before every line, so a line's entries are
    // its colours after its change (a refined line's one change from the line before).
    if (dli) KeepLineStartColors();
    for (std::size_t r = 0; r < restart_.size(); ++r) RestartTables[r][line_] = restart_[r];
    AppendLineProgram();
  }
}

void TargetFileBuilder::ReadRestartRecord() {
  if (!restartRecords_) return;
  rcl_.Read(restart_.data(), restart_.size());
  std::copy(restart_.begin(), restart_.end(), CurrentColors.begin());
}

std::uint8_t TargetFileBuilder::RegisterOfByte(std::size_t k) const {
  return reg::RecordRegisters(recordSize_)[k];
}

bool TargetFileBuilder::TakeFirstChange(const std::uint8_t* record, int s) {
  for (std::size_t k = 0; k < recordSize_; ++k) {
    if (record[k] == CurrentColors[k]) continue;
    CurrentColors[k] = record[k];
    SlotValues[s] = record[k];
    SlotRegisters[s] = RegisterOfByte(k);
    return true;
  }
  return false;
}

void TargetFileBuilder::ReadLineChanges4() {
  std::array<std::uint8_t, 4> record{};
  for (int s = 0; s < kSlots; ++s) {
    rcl_.Read(record.data(), record.size());
    SlotRegisters[s] = kNoColor;
    TakeFirstChange(record.data(), s);
  }
}

// Every differing colour counts as stored and the slot keeps the last; on the 6502 a
// 9-colour record differs from its predecessor in at most one colour.
void TargetFileBuilder::ReadLineChanges9() {
  std::array<std::uint8_t, kMaxColorRecordSize> record{};
  for (int s = 0; s < kSlots; ++s) {
    rcl_.Read(record.data(), record.size());
    SlotRegisters[s] = kNoColor;
    for (std::size_t k = 0; k < record.size(); ++k) {
      if (record[k] == CurrentColors[k]) continue;
      CurrentColors[k] = record[k];
      SlotValues[s] = record[k];
      SlotRegisters[s] = RegisterOfByte(k);
    }
  }
}

void TargetFileBuilder::ReadLineChanges16() {
  for (int s = 0; s < kSlots; ++s) {
    std::uint8_t record = rcl_.Next();
    SlotRegisters[s] = kNoColor;
    TakeFirstChange(&record, s);
  }
}

// Slot s takes the first change found in the records of its span; the span's later records
// are read but not compared, so their changes stay pending (each record holds the whole
// register set) and a later slot, or the next line, picks them up.
void TargetFileBuilder::ReadLineChanges65816() {
  const bool dli = settings_.TargetMode == kDli;
  const auto& first = kSlotFirstRecord65816[dli ? 0 : std::min<int>(settings_.TuneOffset, 5)];
  SlotRegisters.fill(kNoColor);
  std::array<std::uint8_t, kMaxColorRecordSize> record{};
  int slot = 0;
  bool slotTaken = false;
  for (int r = 0; r < recordsPerLine_; ++r) {
    while (slot + 1 < kSlots && r >= first[slot + 1]) {
      ++slot;
      slotTaken = false;
    }
    rcl_.Read(record.data(), recordSize_);
    if (!slotTaken) slotTaken = TakeFirstChange(record.data(), slot);
  }
}

void TargetFileBuilder::AppendStep(std::uint8_t code, std::uint8_t value) {
  if (StepCount >= kProgramBytes / 2) return;
  RegisterProgram[line_][2 * StepCount] = code;
  RegisterProgram[line_][2 * StepCount + 1] = value;
  ++StepCount;
}

// Slot 1's value travels in X and is stored right after the first store of A.
void TargetFileBuilder::AppendLineProgram() {
  if (settings_.TargetMode == kPgr) {
    AppendStep(kLoadA, restart_[0]);
    AppendStep(kLoadX, restart_[1]);
    AppendStep(kLoadY, restart_[2]);
    AppendStep(kStoreA, RestartTargets[0]);
    AppendStep(kStoreX, RestartTargets[1]);
    AppendStep(kStoreY, RestartTargets[2]);
  }
  AppendStep(kLoadA, SlotValues[0]);
  AppendStep(kLoadX, SlotValues[1]);
  AppendStep(kStoreA, SlotRegisters[0]);
  AppendStep(kLoadA, SlotValues[2]);
  AppendStep(kStoreX, SlotRegisters[1]);
  AppendStep(kStoreA, SlotRegisters[2]);
  for (int s = 3; s < kSlots; ++s) {
    AppendStep(kLoadA, SlotValues[s]);
    AppendStep(kStoreA, SlotRegisters[s]);
  }
}

// The editor's graphics mode plus the target mode: 4 for 2x1 pixels, 24 for the 9-colour
// mode (GTIA mode 10) and 8 for the 16 shades (GTIA mode 9).
std::uint8_t TargetFileBuilder::ModeByte() const {
  const int base = settings_.PixelMode == PixelModes::kFourColours ? 4
                   : settings_.SixteenShades()                     ? 8
                                                                   : 24;
  return static_cast<std::uint8_t>((settings_.TargetMode - 1) + base);
}

std::uint8_t TargetFileBuilder::TimingByte() const {
  if (settings_.TargetMode == kDli) return 17;
  const int base = settings_.TargetMode == kPgr ? 6 : 17;
  return static_cast<std::uint8_t>(settings_.TuneOffset + base);
}

std::vector<std::uint8_t> TargetFileBuilder::Assemble(std::span<const std::uint8_t> mic) const {
  // Mostly zeros: the parts that are not are written over them at their places in mch::.
  std::vector<std::uint8_t> out(mch::kSize, 0);
  std::uint8_t* at = out.data() + mch::kCells;
  const auto bitmap = [&mic](std::size_t i) { return i < mic.size() ? mic[i] : std::uint8_t{0}; };
  for (int i = 0; i < kWindowLines / 8; ++i) {
    for (int j = 0; j < kBitmapLineBytes; ++j) {
      *at++ = i == 0 && j == 0 ? ModeByte() : std::uint8_t{0};
      for (int n = 8 * i; n < 8 * i + 8; ++n) *at++ = bitmap(n * kBitmapLineBytes + j);
    }
  }
  for (std::size_t t = 0; t < kColorTables; ++t) {
    at = out.data() + mch::ColourTableEntry(t, 0);
    // DLI's own tables already hold the restart colours, and any change after them.
    if (RestartLayout() && settings_.TargetMode != kDli && t >= 1 && t <= 3) {
      std::copy(RestartTables[t - 1].begin(), RestartTables[t - 1].end(), at);
    } else {
      for (const auto& line : LineStartColors) *at++ = line[t];
    }
  }
  std::fill_n(out.data() + mch::kPriorTable, mch::kLines, RegisterImage[reg::kPrior]);
  for (std::size_t line = 0; line < mch::kLines; ++line) {
    const auto& row = RegisterProgram[line];
    std::copy(row.begin(), row.end(), out.data() + mch::LineProgram(line));
  }
  out[mch::kTimingByte] = TimingByte();
  std::copy(RegisterImage.begin(), RegisterImage.end(), out.data() + mch::kRegisterImage);
  const bool restartTail = RestartLayout() && settings_.TargetMode != kDli;
  if (restartTail) std::copy(kRestartTail.begin(), kRestartTail.end(), out.data() + mch::kTail);
  return out;
}

std::vector<std::uint8_t> TargetFileBuilder::Build(std::span<const std::uint8_t> mic) {
  ReadRasterList();
  RegisterImage[reg::kPrior] = kPriorValue;
  return Assemble(mic);
}

}  // namespace

std::vector<std::uint8_t> BuildTargetFile(std::span<const std::uint8_t> mic,
                                          std::span<const std::uint8_t> rcl,
                                          const Settings& settings) {
  return TargetFileBuilder(rcl, settings).Build(mic);
}

}  // namespace chromaline
