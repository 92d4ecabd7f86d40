/*
 * Converts the fit and background settings to and from text, and checks the numeric settings. The
 * parsers answer malformed text with an empty optional, while CheckPrepareSettings throws
 * std::invalid_argument at the first bad value. Both apply kFitLinesRange, so a fit filled in
 * directly meets the same limits as a parsed one.
 */
#include "prepare/prepare_settings.h"

#include <charconv>
#include <stdexcept>

namespace chromaline {

namespace {

std::optional<int> ParseLines(std::string_view digits) {
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  // from_chars takes a leading minus and stops without error at the first character it cannot use:
  // "200x" is caught by ptr, "-5" by the range, an overflowing number by ec.
  if (digits.empty() || ec != std::errc() || ptr != end || !kFitLinesRange.Contains(value)) {
    return std::nullopt;
  }
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <typename T>
void Require(const ValueRange<T>& range, T value, const char* name) {
  // A NaN fails both comparisons in Contains, so it is refused too.
  if (!range.Contains(value)) throw std::invalid_argument(std::string(name) + " out of range");
}

}  // namespace

std::optional<FitSetting> ParseFit(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Without a colon, substr gets npos and yields the whole text.
  const std::optional<FitKind> kind = FindWord(kFitWords, text.substr(0, colon));
  if (!kind) return std::nullopt;
  if (*kind == FitKind::Width) {
    if (colon != std::string_view::npos) return std::nullopt;
    return FitSetting{};
  }
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<int> lines = ParseLines(text.substr(colon + 1));
  if (!lines) return std::nullopt;
  return FitSetting{*kind, *lines};
}

std::string FitText(const FitSetting& fit) {
  const std::string word(WordOf(kFitWords, fit.kind));
  if (fit.kind == FitKind::Width) return word;
  return word + ':' + std::to_string(fit.lines);
}

std::optional<ColorValue> ParseBackground(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  std::uint32_t rrggbb = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // Six digits fill 24 bits at most, so this cannot overflow; "1F" gives 1 * 16 + 15 = 31.
    rrggbb = rrggbb * 16 + static_cast<std::uint32_t>(digit);
  }
  return FromRgbHex(rrggbb);
}

std::string BackgroundText(ColorValue background) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : {RedOf(background), GreenOf(background), BlueOf(background)}) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

void CheckPrepareSettings(const PrepareSettings& s) {
  // Width keeps lines at 0, which the range would refuse.
  if (s.fit.kind != FitKind::Width) Require(kFitLinesRange, s.fit.lines, "fit lines");
  Require(kBrightnessRange, s.brightness, "brightness");
  Require(kContrastRange, s.contrast, "contrast");
  Require(kSaturationRange, s.saturation, "saturation");
  Require(kGammaRange, s.gamma, "gamma");
  Require(kDitherStrengthRange, s.ditherStrength, "dither strength");
  if (s.background != RgbOnly(s.background)) throw std::invalid_argument("background colour");
}

}  // namespace chromaline
