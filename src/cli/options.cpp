/*
 * Turns a list of command-line words into Options or an error message. BuildApp declares the
 * options on a CLI11 App whose callbacks write straight into an Options object, so that object
 * must outlive the App and stay where it is. OptionParser keeps one such pair for many command
 * lines: Parse empties both, runs CLI11, then makes the checks of option_checks.h in a fixed order
 * and stops at the first message. ParseOptions does this once with a parser of its own, and
 * UsageText takes the help from an App that parses nothing.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

#include "cli/option_checks.h"
#include "cli/option_parts.h"
#include "colour/palettes.h"
#include "output/atari_executable.h"
#include "output/file_names.h"

namespace chromaline::cli {

namespace {

// These flags write the same field, so a command line ends up with a single action.
void AddActions(CLI::App& app, Options& o) {
  AddFlag(app, "-h,--help", "show this help", [&o] { o.action = Action::Help; });
  AddFlag(app, "--version", "show the version", [&o] { o.action = Action::Version; });
  AddFlag(app, "--save-palette",
          "write " + std::string(kPaletteFileName) + " for the palette in use into DIR",
          [&o] { o.action = Action::SavePalette; });
  AddFlag(app, "--check", "load each PICTURE and print its colour statistics",
          [&o] { o.action = Action::Check; });
}

void AddOutputOptions(CLI::App& app, Options& o, const SaidSoFar& said) {
  AddValue(app, "-o,--output-dir", "DIR",
           "folder for the output files, made when missing (default: .)",
           [&o](const std::string& v) {
             // A UsageError thrown in a callback leaves app->parse and becomes the error text in
             // Parse.
             if (v.empty()) throw UsageError("empty output folder");
             o.outputDir = v;
           });
  AddValue(app, "--name", "BASE", "name the files BASE.* (one picture; default: output)",
           [&o](const std::string& v) {
             const std::filesystem::path p(v);
             // "cover" passes and "art/cover" is refused for its parent path; "." and ".." have no
             // parent path, so they need tests of their own.
             if (v.empty() || p.has_parent_path() || v == "." || v == "..") {
               Invalid("name", v, "a file name without a folder; -o gives the folder");
             }
             o.name = std::string(BaseWithoutSuffix(v));
           });
  AddFlagWithValue(app, "--preview", "FILE.png",
                   "also write the converted picture as a PNG (BASE.png without a file)",
                   [&o, said](const std::string& v) {
                     if (v.empty()) throw UsageError("empty preview file name");
                     // The last --preview counts, but a second file would silently win.
                     if (v != kNoValue && std::exchange(said->previewFile, true)) {
                       throw UsageError("option '--preview' is given more than one file");
                     }
                     // "--preview=a.png --preview" drops the file and chooses BASE.png, while
                     // "--preview --preview=a.png" ends with a.png. The bare form never reaches
                     // the exchange above, so it does not count as a file.
                     o.previewBesideOutputs = v == kNoValue;
                     if (o.previewBesideOutputs) {
                       o.previewFile.reset();
                     } else {
                       o.previewFile = v;
                     }
                   });
  AddValue(app, "--xex", "FILE.xex",
           "also write an Atari executable showing the window (BASE.xex with --name or several "
           "pictures)",
           [&o](const std::string& v) {
             // The suffix is compared in lower case, so GAME.XEX is accepted, and the name is
             // stored as typed.
             std::string suffix = std::filesystem::path(v).extension().string();
             for (char& c : suffix)
               c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             if (suffix != ".xex") Invalid("executable", v, "a file name ending in .xex");
             o.xexFile = v;
           });
  AddValue(app, "-j,--jobs", "N", "pictures converted at once (default: one per core)",
           [&o](const std::string& v) {
             o.jobs = IntInRange(v, 1, 1024, "job count", "a whole number from 1 to 1024");
           });
  AddFlag(app, "-v,--verbose", "also print the mean colour difference and list the files written",
          [&o] { o.verbose = true; });
}

// "a|b|c" from a table of preparation words.
template <typename Table>
std::string Alternatives(const Table& table) {
  return WordList(table, &Table::value_type::word, "|");
}

// The choices named when --fit is refused: each word except the one for Width gets ":N", and the
// limits of N follow from kFitLinesRange.
std::string FitChoices() {
  std::string list;
  for (const auto& entry : kFitWords) {
    list.append(list.empty() ? "" : ", ").append(entry.word);
    if (entry.value != FitKind::Width) list.append(":N");
  }
  return list + "; N " + RangeText(kFitLinesRange);
}

void AddPrepareOptions(CLI::App& app, Options& o) {
  AddFlag(app, "--prepare", "prepare each PICTURE of any format and size, then convert it",
          [&o] { o.prepare = true; });
  AddValue(app, "--keep-prepared", "FILE.png", "also write the prepared picture (one picture)",
           [&o](const std::string& v) { o.keepPrepared = PreparedPng(v); });
  // The callbacks capture this reference, which names o.preparation itself, so they stay valid
  // after the function returns.
  PrepareSettings& p = o.preparation;
  // Supplies the defaults shown in the help of fit, columns, filter, dither and background. Those
  // of the look and of the numeric options are written in their help texts, so a changed default
  // has to be changed there too.
  const PrepareSettings start;
  // Puts the option into kPrepareGroup, the mark by which CheckPreparation knows an option that
  // shapes the prepared picture. An option declared without this helper would be accepted without
  // --prepare. --prepare and --keep-prepared stay outside the group, and CheckPreparation treats
  // them by name or by their own field.
  const auto add = [&app](const std::string& names, const std::string& valueName,
                          const std::string& help, std::function<void(const std::string&)> apply) {
    AddValue(app, names, valueName, help, std::move(apply))->group(std::string(kPrepareGroup));
  };
  add("--look", Alternatives(kLookWords),
      "what the picture is: a photo gets a smooth resize, dithers and Refine, a drawing a "
      "nearest resize, no dither and Refine; auto tells them apart (default auto)",
      [&o](const std::string& v) { o.look = Word(kLookWords, v, "look").value; });
  add("--fit", "width|height:N|crop:N",
      "320 wide, N lines high, or 320 wide cut to N lines (default " + FitText(start.fit) + ")",
      [&p](const std::string& v) {
        // The word is lowered for reading only; the refusal shows it as typed.
        const std::optional<FitSetting> fit = ParseFit(Lower(v));
        if (!fit) Invalid("fit", v, "choose from " + FitChoices());
        p.fit = *fit;
      });
  add("--columns", Alternatives(kColumnsWords),
      "the pixel mode's 160 or 80 columns, or 320 (default " +
          std::string(WordOf(kColumnsWords, start.columns)) + ")",
      [&p](const std::string& v) { p.columns = Word(kColumnsWords, v, "columns").value; });
  add("--filter", Alternatives(kFilterWords),
      "resampling filter (default " + std::string(WordOf(kFilterWords, start.filter)) + ")",
      [&o, &p](const std::string& v) {
        p.filter = Word(kFilterWords, v, "filter").value;
        // Records that the filter was given, which the value alone cannot show when it equals the
        // default. --dither does the same below.
        o.lookOverrides.filter = true;
      });
  add("--brightness", NumberText(kBrightnessRange.min) + ".." + NumberText(kBrightnessRange.max),
      "darker below 0, lighter above (default 0)", [&p](const std::string& v) {
        p.brightness = WholeNumber(v, kBrightnessRange, "brightness");
      });
  add("--contrast", NumberText(kContrastRange.min) + ".." + NumberText(kContrastRange.max),
      "flatter below 0, stronger above (default 0)",
      [&p](const std::string& v) { p.contrast = WholeNumber(v, kContrastRange, "contrast"); });
  add("--saturation", NumberText(kSaturationRange.min) + ".." + NumberText(kSaturationRange.max),
      "in per cent: 0 grey, 100 unchanged (default 100)", [&p](const std::string& v) {
        p.saturation = WholeNumber(v, kSaturationRange, "saturation");
      });
  add("--gamma", NumberText(kGammaRange.min) + ".." + NumberText(kGammaRange.max),
      "above 1 lightens the middle tones (default 1)",
      [&p](const std::string& v) { p.gamma = Number(v, kGammaRange, "gamma"); });
  add("--dither", Alternatives(kDitherWords),
      "into the Atari palette (default " + std::string(WordOf(kDitherWords, start.dither)) + ")",
      [&o, &p](const std::string& v) {
        p.dither = Word(kDitherWords, v, "dither").value;
        o.lookOverrides.dither = true;
      });
  add("--dither-strength",
      NumberText(kDitherStrengthRange.min) + ".." + NumberText(kDitherStrengthRange.max),
      "in per cent (default 100)", [&p](const std::string& v) {
        p.ditherStrength = WholeNumber(v, kDitherStrengthRange, "dither strength");
      });
  add("--background", "RRGGBB",
      "what transparent pixels are laid onto (default " + BackgroundText(start.background) + ")",
      [&p](const std::string& v) {
        const std::optional<ColorValue> colour = ParseBackground(v);
        if (!colour) Invalid("background", v, "six hexadecimal digits, RRGGBB");
        p.background = *colour;
      });
}

// The palette names come from the table, but the exit statuses repeat the numbers of ExitCode in
// cli.h, so a change to one must be made in the other.
std::string Footer() {
  return "palettes: " + PaletteList() +
         " (in any case)\n"
         "palette files: JASC-PAL, GIMP .gpl, Adobe .act (768 or 772 bytes) or 768 bytes of RGB,\n"
         "256 colours at least, entry = hue x 16 + luminance\n"
         "\n"
         "With several pictures each writes its files under its own name (without .png) and\n"
         "prints its lines after \"==> PICTURE\"; -j converts several at once with the same\n"
         "results. --preview writes BASE.png beside the outputs, --preview=FILE.png that file;\n"
         "--refine takes its number as --refine=N. Choices are read in any case.\n"
         "\n"
         "--prepare and prepare read PNG, JPEG, GIF, WebP, TIFF and BMP pictures of any size\n"
         "up to 100 million pixels: sized to 320 pixels across, adjusted, and reduced into the\n"
         "Atari palette of the conversion (--palette, --distance; --colors sets the columns),\n"
         "as an 8-bit indexed PNG that the conversion takes as it stands. --keep-prepared\n"
         "keeps it.\n"
         "\n"
         "exit status: 0 success, 1 error, 2 usage error, 3 picture refused,\n"
         "4 the window starts below the picture; with several pictures the highest met";
}

// The usage lines, then what the tool does, in place of CLI11's own usage line, which knows
// nothing of the actions.
class UsageFormatter : public CLI::Formatter {
 public:
  // CLI11 would print the description ahead of the usage lines; make_usage adds it after them
  // instead, so here it is left empty to avoid showing it twice.
  std::string make_description(const CLI::App*) const override { return ""; }
  // Without the "{VALUE}" that a flag's name carries for its bare form.
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    // In "--preview{x}" the brace opens at 9 and closes at 11, so three characters go and
    // "--preview" is left. The loop handles a text that carries several names with braces.
    for (std::size_t open; (open = name.find('{')) != std::string::npos;) {
      name.erase(open, name.find('}', open) - open + 1);
    }
    return name;
  }
  std::string make_usage(const CLI::App* app, std::string) const override {
    return "usage: chromaline-cli [OPTIONS] PICTURE.png...\n"
           "       chromaline-cli --prepare [PREPARATION] [OPTIONS] PICTURE...\n"
           "       chromaline-cli prepare [PREPARATION] [--colors N] [--palette NAME] [--distance "
           "D]\n"
           "                      INPUT OUTPUT.png\n"
           "       chromaline-cli --check [--prepare [PREPARATION]] [OPTIONS] PICTURE.png...\n"
           "       chromaline-cli --save-palette [--palette NAME | --palette-file FILE] [-o DIR]\n"
           "\n" +
           app->get_description() + "\n";
  }
};

}  // namespace

// An App that can parse again: CLI11's clear() forgets the values and the subcommands met but
// not the order of the options met, which CheckPreparation reads.
class ReusableApp : public CLI::App {
 public:
  // CLI11 keeps the constructor with a parent protected, hence the derived class. A subcommand
  // copies inheritable settings such as the formatter and allow_extras from its parent at this
  // moment, so the parent must be set up first.
  ReusableApp(std::string description, std::string name, CLI::App* parent)
      : CLI::App(std::move(description), std::move(name), parent) {}

  ReusableApp* AddSubcommand(std::string name, std::string description) {
    auto sub = std::make_shared<ReusableApp>(std::move(description), std::move(name), this);
    // Taken before the move: the parent App then owns the subcommand, and the plain pointer stays
    // valid as long as the parent lives.
    ReusableApp* raw = sub.get();
    add_subcommand(std::move(sub));
    subcommands_of_ours_.push_back(raw);
    return raw;
  }

  // RepeatedOption reads the order as well: without the second step, "-j 2" on one command line
  // and again on the next would be refused as given more than once. The subcommands have an order
  // of their own, so each is reset too.
  void Reset() {
    clear();
    parse_order_.clear();
    for (ReusableApp* sub : subcommands_of_ours_) sub->Reset();
  }

 private:
  std::vector<ReusableApp*> subcommands_of_ours_;
};

namespace {

// The callbacks and the picture lists hold references into `options`, so the caller must keep it
// alive and in place while the App is used.
std::unique_ptr<ReusableApp> BuildApp(Options& options) {
  auto app = std::make_unique<ReusableApp>(
      "Converts the 240-line window of each 320-pixel-wide 8-bit PNG that starts at --row into\n"
      "output.mic, output.rcl, output.mch and output_diff.bmp (BASE.* with --name, and each\n"
      "picture's own name when several are given).",
      "chromaline-cli", nullptr);
  app->set_help_flag();  // --help is an action of ours, so it needs no picture
  app->formatter(std::make_shared<UsageFormatter>());
  // Acts on the formatter installed just above; set earlier, the width would go to the one being
  // replaced.
  app->get_formatter()->column_width(34);
  app->allow_extras();  // unknown options are reported in our own words
  AddActions(*app, options);
  // Shared by the callbacks that capture it, so it lives as long as the App does.
  const auto said = std::make_shared<Said>();
  // CLI11 calls this before it reads the first argument. Without it, a --preview=FILE.png from an
  // earlier command line would make the next one look like a second file.
  app->preparse_callback([said](std::size_t) { *said = Said{}; });
  AddOutputOptions(*app, options, said);
  AddSettingOptions(*app, options, said);
  AddPrepareOptions(*app, options);
  // An empty group hides the positional from the help; the usage lines name the pictures instead.
  app->add_option("PICTURE", options.pictures)->group("");
  // Every option of the tool may follow the word; those that are no business of a prepared
  // picture are refused after the parse, in our own words.
  ReusableApp* prepare =
      app->AddSubcommand(kPrepareCommand, "write INPUT's prepared picture as OUTPUT.png");
  // Options written after the word go up to the main App, so they are declared once and appear in
  // its parse order, where the checks look for them.
  prepare->fallthrough();
  // Fills the same list as PICTURE; TakePreparedFile later takes OUTPUT.png off its end.
  prepare->add_option("FILES", options.pictures)->group("");
  app->footer(Footer());
  return app;
}

}  // namespace

// The result can be held as a CLI::App because that class has a virtual destructor.
std::unique_ptr<CLI::App> MakeApp(Options& options) { return BuildApp(options); }

// The App refers to options_ in this same object, so Parse refills that member and never swaps it
// for another.
OptionParser::OptionParser() : app_(BuildApp(options_)) {}

// Defined here because ReusableApp is complete only in this file, and deleting app_ needs the full
// type.
OptionParser::~OptionParser() = default;

std::optional<Options> OptionParser::Parse(const std::vector<std::string>& args,
                                           std::string& error) {
  // The App's options hold references into options_, so it is emptied in place.
  options_ = Options{};
  app_->Reset();
  Options& o = options_;
  CLI::App* const app = app_.get();
  // `prepare` is the command only as the first word: elsewhere it stays a picture's name.
  app->get_subcommand(kPrepareCommand)->disabled(args.empty() || args.front() != kPrepareCommand);
  try {
    // CLI11 expects the vector back to front and consumes it, so it gets a copy; `args` is still
    // needed in order for the messages.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app->parse(reversed);
    // `true` includes what the subcommand left over. The "--" separator may be among the leftovers
    // and is no unknown option.
    for (const std::string& extra : app->remaining(true)) {
      if (extra != "--") throw UsageError(UnknownOption(*app, extra));
    }
  } catch (const UsageError& e) {
    error = e.what();
    return std::nullopt;
  } catch (const CLI::ArgumentMismatch& e) {
    // ArgumentMismatch is itself a ParseError, so this handler must come before the general one,
    // which would give CLI11's own words.
    error = MismatchMessage(*app, args, e);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return std::nullopt;
  }
  // From here an empty `error` means that the checks so far have passed, so text left by an
  // earlier call must go.
  error.clear();
  // Help and version skip the checks below, so they work without a picture.
  if (o.action == Action::Help || o.action == Action::Version) return o;
  const bool command = app->got_subcommand(kPrepareCommand);
  // The order matters. SeparateValue counts the pictures as they were read, so it runs before
  // TakePreparedFile removes the output name, and CheckPictures runs after that removal so that it
  // sees inputs only. CheckCombinations comes last of these because it replays the commands into
  // o.settings.
  error = RepeatedOption(*app, args);
  if (error.empty()) error = SeparateValue(args, o);
  if (error.empty()) error = CheckPreparation(*app, args, o, command);
  if (error.empty() && command) error = TakePreparedFile(o);
  if (error.empty()) error = CheckPictures(o);
  if (error.empty()) error = CheckCombinations(*app, o);
  // Needs the settings that CheckCombinations has just filled in, and applies only to a
  // conversion; with --check or --save-palette the settings are not held against --xex.
  if (error.empty() && o.xexFile && o.action == Action::Convert) {
    if (const auto refusal = ExecutableRefusal(o.settings)) error = "--xex: " + *refusal;
  }
  if (!error.empty()) return std::nullopt;
  // Returns a copy, so the next Parse can empty options_ without touching earlier results.
  return o;
}

// Builds a whole App for a single command line; a caller with many lines saves that work by
// keeping an OptionParser.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  return OptionParser().Parse(args, error);
}

// The reference points into `options` and is valid only as long as that object.
const Settings& SettingsFromOptions(const Options& options) { return options.settings; }

// Nothing is parsed, but the App needs an Options object to refer to while it exists.
std::string UsageText() {
  Options unused;
  return MakeApp(unused)->help();
}

}  // namespace chromaline::cli
