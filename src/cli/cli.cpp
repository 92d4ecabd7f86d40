#include "cli/cli.h"

#include <csignal>
#include <iostream>
#include <memory>

#include "base/file_error.h"
#include "cli/options.h"
#include "convert/conversion_run.h"
#include "output/file_names.h"
#include "output/palette_export.h"
#include "report/status_texts.h"
#include "source/png_reader.h"
#include "source/source_picture.h"

namespace chromaline::cli {

namespace {

constexpr const char* kTool = "chromaline-cli";

int SavePalette(const Options& o, std::ostream& out) {
  const Settings s = SettingsFromOptions(o);
  SavePaletteFile(o.outputDir, s.CurrentPalette);
  out << (o.outputDir / kPaletteFileName).string() << "\n";
  return kExitOk;
}

int Check(const Options& o, std::ostream& out, std::ostream& err) {
  const Settings s = SettingsFromOptions(o);
  auto preview = std::make_unique<PreviewBitmap>();
  SourcePicture picture;
  const LoadStatus status = LoadSourcePicture(o.picture, s, *preview, picture);
  if (status != LoadStatus::Loaded) {
    err << kTool << ": " << o.picture.string() << ": " << LoadWarningText(status) << "\n";
    return kExitRefused;
  }
  out << SourceStatusText(picture, s) << "\n";
  return kExitOk;
}

int Convert(const Options& o, std::ostream& out, std::ostream& err) {
  Settings s = SettingsFromOptions(o);
  auto preview = std::make_unique<PreviewBitmap>();
  const RunResult r = RunConversion(s, o.picture, o.row, o.outputDir, *preview);
  switch (r.status) {
    case RunStatus::PictureRefused:
      err << kTool << ": " << o.picture.string() << ": " << LoadWarningText(r.loadStatus) << "\n";
      return kExitRefused;
    case RunStatus::WindowBelowPicture:
      err << kTool << ": " << o.picture.string() << ": the window starts at row " << o.row
          << ", below the picture's last row\n";
      return kExitWindowBelowPicture;
    case RunStatus::Converted:
      break;
  }
  if (o.previewFile) {
    WriteRgbPng(*o.previewFile, kSourceWidth, r.pictureHeight, preview->Row(0),
                PreviewBitmap::kRowBytes);
  }
  const RunTexts texts = RunTextsOf(r, s);
  out << texts.sourceStatus << "\n" << texts.runStatus << "\n";
  return kExitOk;
}

int Dispatch(const Options& o, std::ostream& out, std::ostream& err) {
  switch (o.action) {
    case Action::Help:
      out << UsageText();
      return kExitOk;
    case Action::Version:
      out << kTool << " " << CHROMALINE_VERSION << "\n";
      return kExitOk;
    case Action::SavePalette:
      return SavePalette(o, out);
    case Action::Check:
      return Check(o, out, err);
    case Action::Convert:
      return Convert(o, out, err);
  }
  return kExitError;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, error);
  if (!options) {
    err << kTool << ": " << error << "\n" << "Try '" << kTool << " --help'.\n";
    return kExitUsage;
  }
  try {
    return Dispatch(*options, out, err);
  } catch (const FileError& e) {
    err << kTool << ": " << e.what() << "\n";
  } catch (const std::exception& e) {
    err << kTool << ": " << e.what() << "\n";
  }
  return kExitError;
}

int Main(int argc, char** argv) {
  // A file-size limit must surface as a failed write, not as a killed process.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = Run(args, std::cout, std::cerr);
  // A report that never reached its reader (standard output on a full disk) is no success.
  if (code == kExitOk && !std::cout.flush()) {
    std::cerr << kTool << ": standard output: cannot write\n";
    return kExitError;
  }
  return code;
}

}  // namespace chromaline::cli
