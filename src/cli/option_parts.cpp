/*
 * Reads and refuses option values, and declares options on CLI11 for the rest of cli/. The readers
 * take the whole word or throw UsageError through Invalid, so a callback may store what it gets
 * back at once; ParseInt instead reports failure as an empty optional. The three Add functions
 * settle when a callback runs and which values its option may carry.
 */
#include "cli/option_parts.h"

#include <cctype>
#include <utility>

#include "colour/palettes.h"

namespace chromaline::cli {

const std::string kNoValue(1, '\x01');

std::string PaletteList() {
  std::string list;
  for (const std::string_view name : kPaletteNames) {
    list.append(list.empty() ? "" : ", ").append(name);
  }
  return list;
}

// With "job count" and "0" the text reads: invalid job count '0' (a whole number from 1 to 1024).
[[noreturn]] void Invalid(std::string_view what, const std::string& value,
                          std::string_view accepted) {
  throw UsageError("invalid " + std::string(what) + " '" + value + "' (" + std::string(accepted) +
                   ")");
}

std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars skips no blanks and takes no plus sign, and a ptr short of end means trailing text,
  // so "+5", "12x" and a number too big for int all give nullopt.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

int IntInRange(const std::string& v, int low, int high, std::string_view what,
               std::string_view accepted) {
  const auto n = ParseInt(v);
  if (!n || *n < low || *n > high) Invalid(what, v, accepted);
  return *n;
}

// "-100", "0.2", "5": the shortest text that reads back as `v`.

int WholeNumber(const std::string& v, const ValueRange<int>& range, std::string_view what) {
  return IntInRange(v, range.min, range.max, what, "a whole number " + RangeText(range));
}

double Number(const std::string& v, const ValueRange<double>& range, std::string_view what) {
  double value = 0;
  const char* end = v.data() + v.size();
  const auto [ptr, ec] = std::from_chars(v.data(), end, value);
  if (v.empty() || ec != std::errc() || ptr != end || !range.Contains(value)) {
    Invalid(what, v, "a number " + RangeText(range));
  }
  return value;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

CLI::Option* AddValue(CLI::App& app, const std::string& names, const std::string& valueName,
                      const std::string& help, std::function<void(const std::string&)> apply) {
  // Triggered during the parse, the callback runs at each occurrence, so a later value overwrites
  // an earlier one.
  return app.add_option_function<std::string>(names, std::move(apply), help)
      ->type_name(valueName)
      ->trigger_on_parse();
}

CLI::Option* AddFlag(CLI::App& app, const std::string& names, const std::string& help,
                     std::function<void()> set) {
  // A value such as --verbose=no then raises ArgumentMismatch, which MismatchMessage puts into
  // words.
  return app.add_flag_callback(names, std::move(set), help)->disable_flag_override();
}

// A flag that may carry a value as "--name=VALUE" but never takes the next word, which is a
// picture; `apply` reads kNoValue for the bare flag.
CLI::Option* AddFlagWithValue(CLI::App& app, const std::string& name, const std::string& valueName,
                              const std::string& help,
                              std::function<void(const std::string&)> apply) {
  // CLI11 takes the text in braces as the value of the bare flag, so `apply` can tell --preview
  // from --preview=FILE.png.
  return app.add_flag(name + "{" + kNoValue + "}", help)
      ->each(std::move(apply))
      ->trigger_on_parse()
      ->option_text("[=" + valueName + "]");
}

std::filesystem::path PreparedPng(const std::string& v) {
  // "shot.PNG" passes, while a bare ".png" has no extension for std::filesystem and is refused.
  std::string suffix = std::filesystem::path(v).extension().string();
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (suffix != ".png") Invalid("prepared picture", v, "a file name ending in .png");
  return v;
}

}  // namespace chromaline::cli
