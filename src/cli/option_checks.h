#pragma once
// The checks of a parsed command line that CLI11 does not make, each giving the message of the
// first fault it finds, empty when there is none. Internal to cli/.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/options.h"

namespace chromaline::cli {

// Options that do not fit the way the pictures are read: preparation options without --prepare
// or prepare, and conversion options with prepare (`command`).
std::string CheckPreparation(const CLI::App& app, const std::vector<std::string>& args,
                             const Options& o, bool command);
// `prepare INPUT OUTPUT.png`: the pictures read are INPUT, and OUTPUT.png is written.
std::string TakePreparedFile(Options& o);
std::string CheckPictures(const Options& o);
// Replays the options' commands into the settings, each only when the window's enabling rules
// leave it enabled at that point; the first refused one is the message.
std::string CheckCombinations(const CLI::App& app, Options& o);
// CLI11's complaint about a number of values, in our words.
std::string MismatchMessage(const CLI::App& app, const std::vector<std::string>& args,
                            const CLI::ArgumentMismatch& e);
// "unknown option '--colurs'; did you mean '--colors'?" when a long option is a slip away.
std::string UnknownOption(const CLI::App& app, const std::string& word);
// An option that sets one value, given again.
std::string RepeatedOption(const CLI::App& app, const std::vector<std::string>& args);
// The old way of giving --preview its file or --refine its number, read as a picture now.
std::string SeparateValue(const std::vector<std::string>& args, const Options& o);

}  // namespace chromaline::cli
