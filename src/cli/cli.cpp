#include "cli/cli.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "base/file_error.h"
#include "cli/options.h"
#include "cli/ordered_jobs.h"
#include "colour/palette_file.h"
#include "convert/conversion_run.h"
#include "output/file_names.h"
#include "output/output_file.h"
#include "output/palette_export.h"
#include "report/status_texts.h"
#include "source/png_reader.h"
#include "source/source_picture.h"

namespace chromaline::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTool = "chromaline-cli";

constexpr const char* kFixedBase = "output";

// Where one picture's files go.
struct PictureOutputs {
  std::string base;
  OutputNames files;
  std::optional<fs::path> preview;
};

PictureOutputs OutputsOf(const Options& o, const fs::path& picture) {
  const std::string base =
      o.pictures.size() > 1 ? picture.stem().string() : o.name.value_or(kFixedBase);
  PictureOutputs outputs{base, OutputNamesFor(o.outputDir, base), o.previewFile};
  if (o.previewBesideOutputs) outputs.preview = o.outputDir / (base + ".png");
  return outputs;
}

// The settings of every picture of this run; reads the palette file, if one is given.
Settings RunSettings(const Options& o) {
  Settings s = SettingsFromOptions(o);
  if (o.paletteFile) {
    UseOwnPalette(s, ReadPaletteFile(*o.paletteFile), o.paletteFile->filename().string());
  }
  return s;
}

// True for an 8-bit one-channel PNG, the kind of picture this tool converts. A preview, an RGB
// PNG, is never one, so a file like this named as the preview is somebody's picture.
bool IsSourcePicture(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  try {
    PngPicture png;
    return ReadPng(
        file, [](const PngHeader&) { return true; }, png);
  } catch (const FileError&) {
    return false;
  }
}

// Checks the preview's place once the picture is known to be convertible, before the run
// creates its first file, so that a missing folder leaves every output as it was.
class PreviewPlaceCheck : public RunObserver {
 public:
  PreviewPlaceCheck(const fs::path& preview, int row) : preview_(preview), row_(row) {}
  void SourceLoaded(const SourcePicture& picture, const PreviewBitmap&) override {
    if (picture.height < row_) return;  // nothing will be written
    CheckOutputPaths({preview_});
    if (IsSourcePicture(preview_)) {
      throw FileError(preview_, "is a picture to convert; the preview would replace it");
    }
  }

 private:
  const fs::path& preview_;
  int row_;
};

void ListFiles(const PictureOutputs& outputs, std::ostream& out) {
  for (const fs::path& file : {outputs.files.bitmap, outputs.files.raster, outputs.files.target,
                               outputs.files.difference}) {
    out << file.string() << "\n";
  }
  if (outputs.preview) out << outputs.preview->string() << "\n";
}

int Convert(const Options& o, const Settings& settings, const fs::path& picture, std::ostream& out,
            std::ostream& err) {
  Settings s = settings;
  const PictureOutputs outputs = OutputsOf(o, picture);
  auto preview = std::make_unique<PreviewBitmap>();
  std::optional<PreviewPlaceCheck> check;
  if (outputs.preview) check.emplace(*outputs.preview, o.row);
  RunObserver* observer = check ? &*check : nullptr;
  // The fixed names go through the folder's own check, whose errors name the folder as given.
  const RunResult r = outputs.base == kFixedBase
                          ? RunConversion(s, picture, o.row, o.outputDir, *preview, observer)
                          : RunConversion(s, picture, o.row, outputs.files, *preview, observer);
  switch (r.status) {
    case RunStatus::PictureRefused:
      err << kTool << ": " << picture.string() << ": " << LoadWarningText(r.loadStatus) << "\n";
      return kExitRefused;
    case RunStatus::WindowBelowPicture:
      err << kTool << ": " << picture.string() << ": the window starts at row " << o.row
          << ", below the picture's last row\n";
      return kExitWindowBelowPicture;
    case RunStatus::Converted:
      break;
  }
  if (outputs.preview) {
    WriteRgbPng(*outputs.preview, kSourceWidth, r.pictureHeight, preview->Row(0),
                PreviewBitmap::kRowBytes);
  }
  const RunTexts texts = RunTextsOf(r, s);
  out << texts.sourceStatus << "\n" << texts.runStatus << "\n";
  if (o.verbose) ListFiles(outputs, out);
  return kExitOk;
}

int Check(const Settings& s, const fs::path& picture, std::ostream& out, std::ostream& err) {
  auto preview = std::make_unique<PreviewBitmap>();
  SourcePicture loaded;
  const LoadStatus status = LoadSourcePicture(picture, s, *preview, loaded);
  if (status != LoadStatus::Loaded) {
    err << kTool << ": " << picture.string() << ": " << LoadWarningText(status) << "\n";
    return kExitRefused;
  }
  out << SourceStatusText(loaded, s) << "\n";
  return kExitOk;
}

// One picture's whole share: its header when there are several, its lines, its exit status.
// A failure ends this picture only.
JobReport PictureJob(const Options& o, const Settings& s, const fs::path& picture) {
  std::ostringstream out, err;
  if (o.pictures.size() > 1) out << "==> " << picture.string() << "\n";
  JobReport report;
  try {
    report.code =
        o.action == Action::Check ? Check(s, picture, out, err) : Convert(o, s, picture, out, err);
  } catch (const std::exception& e) {  // FileError reads "FILE: problem" already
    err << kTool << ": " << e.what() << "\n";
    report.code = kExitError;
  }
  report.out = out.str();
  report.err = err.str();
  return report;
}

int Jobs(const Options& o) {
  if (o.jobs > 0) return o.jobs;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int RunPictures(const Options& o, std::ostream& out, std::ostream& err) {
  const Settings s = RunSettings(o);
  return RunOrderedJobs(
      o.pictures.size(), Jobs(o), [&](std::size_t i) { return PictureJob(o, s, o.pictures[i]); },
      [&](const JobReport& report) {
        out << report.out << std::flush;
        err << report.err << std::flush;
      });
}

int SavePalette(const Options& o, std::ostream& out) {
  const Settings s = RunSettings(o);
  SavePaletteFile(o.outputDir, s.CurrentPalette);
  out << (o.outputDir / kPaletteFileName).string() << "\n";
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
    case Action::Convert:
      return RunPictures(o, out, err);
  }
  return kExitError;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, error);
  if (!options) {
    err << kTool << ": " << error << "\n"
        << "Try '" << kTool << " --help'.\n";
    return kExitUsage;
  }
  try {
    return Dispatch(*options, out, err);
  } catch (const std::exception& e) {  // FileError reads "FILE: problem" already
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
