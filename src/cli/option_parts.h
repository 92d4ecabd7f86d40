#pragma once
// The parts the tool's option declarations and checks share: reading a value, refusing it in
// our own words, and declaring an option on CLI11. Internal to cli/.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "prepare/prepare_settings.h"

namespace chromaline::cli {

// What a flag that may carry "=VALUE" reads when it carries none; nobody types this byte.
extern const std::string kNoValue;

// The help's heading of the options that shape a prepared picture.
inline constexpr std::string_view kPrepareGroup = "Preparation (with --prepare or prepare)";

inline constexpr const char* kPrepareCommand = "prepare";

std::string PaletteList();

[[noreturn]] void Invalid(std::string_view what, const std::string& value,
                          std::string_view accepted);
std::optional<int> ParseInt(const std::string& text);
int IntInRange(const std::string& v, int low, int high, std::string_view what,
               std::string_view accepted);
std::string Lower(std::string_view text);

template <typename Table, typename Field>
std::string WordList(const Table& table, Field field, std::string_view separator = ", ") {
  std::string list;
  for (const auto& entry : table) {
    if (!list.empty()) list.append(separator);
    list.append(entry.*field);
  }
  return list;
}

template <typename T>
std::string NumberText(T v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

template <typename T>
std::string RangeText(const ValueRange<T>& range) {
  return "from " + NumberText(range.min) + " to " + NumberText(range.max);
}

int WholeNumber(const std::string& v, const ValueRange<int>& range, std::string_view what);
double Number(const std::string& v, const ValueRange<double>& range, std::string_view what);
// The entry of `table` whose command-line word is `v`, in any case: the status line and the
// menus write "GED+" and "CIE76" where the words are "ged+" and "cie76".
template <typename Table>
const typename Table::value_type& Word(const Table& table, const std::string& v,
                                       std::string_view what) {
  const std::string lower = Lower(v);
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const auto& c) { return Lower(c.word) == lower; });
  if (it == table.end())
    Invalid(what, v, "choose from " + WordList(table, &Table::value_type::word));
  return *it;
}

// A value option whose word `apply` reads; the last of several occurrences counts, and errors
// come in the order of the arguments.
CLI::Option* AddValue(CLI::App& app, const std::string& names, const std::string& valueName,
                      const std::string& help, std::function<void(const std::string&)> apply);
CLI::Option* AddFlag(CLI::App& app, const std::string& names, const std::string& help,
                     std::function<void()> set);
// A flag that may carry a value as "--name=VALUE" but never takes the next word, which is a
// picture; `apply` reads kNoValue for the bare flag.
CLI::Option* AddFlagWithValue(CLI::App& app, const std::string& name, const std::string& valueName,
                              const std::string& help,
                              std::function<void(const std::string&)> apply);

// What the options of one command line said so far, where a later one must know it and Options
// does not tell; emptied before each parse.
struct Said {
  bool previewFile = false;  // a --preview=FILE.png
  // The refine options, each as written: the one that gave an effort, and the first that
  // switched Refine on and the first that switched it off.
  std::string effort;
  std::string on;
  std::string off;
};
using SaidSoFar = std::shared_ptr<Said>;

// The prepared picture is always a PNG; any other name is a slip that could replace a picture.
std::filesystem::path PreparedPng(const std::string& v);

// The options of the settings, from the parameter registry (app/parameters.h), with --row and
// --palette-file.
void AddSettingOptions(CLI::App& app, Options& o, const SaidSoFar& said);

}  // namespace chromaline::cli
