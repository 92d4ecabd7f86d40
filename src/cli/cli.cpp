#include "cli/cli.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "app/run_outputs.h"
#include "app/run_request.h"
#include "base/file_error.h"
#include "cli/options.h"
#include "cli/ordered_jobs.h"
#include "cli/preparation.h"
#include "cli/preparation_module_loader.h"
#include "colour/palette_file.h"
#include "convert/conversion_run.h"
#include "output/atari_executable.h"
#include "output/file_names.h"
#include "output/output_file.h"
#include "output/palette_export.h"
#include "output/staged_files.h"
#include "report/status_texts.h"
#include "source/picture_description.h"
#include "source/png_reader.h"
#include "source/source_picture.h"

namespace chromaline::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFixedBase = "output";

// Where one picture's files go, and the base name they were named after.
struct PictureOutputs : app::RunOutputs {
  std::string base;
};

PictureOutputs OutputsOf(const Options& o, const fs::path& picture) {
  const std::string base =
      o.pictures.size() > 1 ? picture.stem().string() : o.name.value_or(kFixedBase);
  PictureOutputs outputs{{OutputNamesFor(o.outputDir, base), o.previewFile, std::nullopt}, base};
  if (o.previewBesideOutputs) outputs.preview = o.outputDir / (base + ".png");
  if (o.xexFile) {
    // A bare file name goes beside the other files, like them.
    const fs::path& given = *o.xexFile;
    outputs.executable = base != kFixedBase        ? o.outputDir / (base + ".xex")
                         : given.has_parent_path() ? given
                                                   : o.outputDir / given;
  }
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

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// The preview holds the converted window, what the files hold: its rows that lie in the
// picture. The rows outside it are the source, not converted, so they stay out. A window that
// starts right after the last row converts no picture row; its preview is one black row.
void WritePreviewWindow(const fs::path& file, const PreviewBitmap& preview, const RunResult& r) {
  const int rows = std::min(r.pictureHeight - r.windowStart, kWindowLines);
  if (rows <= 0) {
    const std::vector<std::uint8_t> black(PreviewBitmap::kRowBytes, 0);
    WriteRgbPng(file, kSourceWidth, 1, black.data(), PreviewBitmap::kRowBytes);
    return;
  }
  WriteRgbPng(file, kSourceWidth, rows, preview.Row(r.windowStart), PreviewBitmap::kRowBytes);
}

// Checks the places of the preview, the executable and the kept prepared picture once the
// picture is known to be convertible, and makes their temporaries in `staged`, before the run
// converts: a missing or read-only place fails before any work, and every output stays as it was.
class PlaceCheck : public RunObserver {
 public:
  PlaceCheck(const Options& o, const app::RunOutputs& outputs, const fs::path& picture,
             StagedFiles& staged)
      : o_(o), outputs_(outputs), picture_(picture), staged_(staged) {}
  void SourceLoaded(const SourcePicture& picture, const PreviewBitmap&) override {
    if (picture.height < o_.row) return;  // nothing will be written
    outputs_.CheckAddedPlaces();
    if (outputs_.preview) {
      if (IsSourcePicture(*outputs_.preview)) {
        throw FileError(*outputs_.preview, "is a picture to convert; the preview would replace it");
      }
      if (o_.prepare) CheckNotAPictureToConvert(*outputs_.preview, picture_, "preview");
    }
    if (o_.keepPrepared) {
      CheckPreparedPlace(*o_.keepPrepared, picture_);
      if (outputs_.preview && SameFile(*outputs_.preview, *o_.keepPrepared)) {
        throw FileError(*o_.keepPrepared, "is the preview's file too; one would replace the other");
      }
    }
    for (const auto* place : {&outputs_.preview, &outputs_.executable}) {
      if (*place) staged_.Stage(**place);
    }
    if (o_.keepPrepared) staged_.Stage(*o_.keepPrepared);
  }

 private:
  const Options& o_;
  const app::RunOutputs& outputs_;
  const fs::path& picture_;
  StagedFiles& staged_;
};

void ListFiles(const Options& o, const PictureOutputs& outputs, std::ostream& out) {
  for (const fs::path& file : outputs.all()) out << file.string() << "\n";
  if (o.keepPrepared) out << o.keepPrepared->string() << "\n";
}

// Where a picture's files go: the fixed names through the folder's own check, whose errors
// name the folder as given, or the picture's own names.
RunTargets TargetsOf(const Options& o, const PictureOutputs& outputs) {
  if (outputs.base == kFixedBase) return RunTargets(o.outputDir);
  return RunTargets(outputs.files);
}

// The refusal's own message, then what the picture is, so the refusal says why. Only a file
// can be looked at again: a pipe or standard input gave its bytes to the loader already.
int Refused(const fs::path& picture, LoadStatus status, std::ostream& err) {
  err << kTool << ": " << ShownFileName(picture) << ": " << LoadWarningText(status) << "\n";
  std::error_code ec;
  if (fs::is_regular_file(picture, ec)) err << kTool << ": " << DescribePicture(picture) << "\n";
  return kExitRefused;
}

// The places a run with --prepare writes to, checked before the picture is decoded: a missing
// folder is told at once, not after seconds of decoding. The run checks them again.
void CheckPlacesBeforePreparing(const Options& o, const PictureOutputs& outputs,
                                const fs::path& picture) {
  TargetsOf(o, outputs).Check();
  // The executable's place waits until the picture is known to convert, as without --prepare.
  app::RunOutputs beforeDecoding = outputs;
  beforeDecoding.executable.reset();
  beforeDecoding.CheckAddedPlaces();
  if (o.keepPrepared) CheckPreparedPlace(*o.keepPrepared, picture);
}

int Convert(const Options& o, const Settings& settings, const fs::path& picture, std::ostream& out,
            std::ostream& err) {
  const PictureOutputs outputs = OutputsOf(o, picture);
  std::optional<PreparedPicture> prepared;
  StagedFiles staged;  // every file of this picture, replacing its target together
  app::RunRequest request{picture, settings, o.row, TargetsOf(o, outputs)};
  request.targets.StageInto(staged);
  request.measureColourDifference = o.verbose;
  if (o.prepare) {
    CheckPlacesBeforePreparing(o, outputs, picture);
    prepared = PrepareForRun(o, request.settings, picture, err);
    request.source = app::PictureSource(Preparation().toPng(*prepared), picture);
  }
  auto preview = std::make_unique<PreviewBitmap>();
  std::optional<PlaceCheck> check;
  if (outputs.preview || o.keepPrepared || outputs.executable) {
    check.emplace(o, outputs, picture, staged);
  }
  RunObserver* observer = check ? &*check : nullptr;
  const RunResult r = app::Run(request, *preview, observer);
  const Settings& s = request.settings;
  switch (r.status) {
    case RunStatus::PictureRefused:
      return Refused(picture, r.loadStatus, err);
    case RunStatus::WindowBelowPicture:
      err << kTool << ": " << ShownFileName(picture) << ": the window starts at row " << o.row
          << ", below the picture's last row\n";
      return kExitWindowBelowPicture;
    case RunStatus::Converted:
      break;
  }
  if (outputs.preview) {
    staged.Write(*outputs.preview,
                 [&](const fs::path& temp) { WritePreviewWindow(temp, *preview, r); });
  }
  if (o.keepPrepared) {
    staged.Write(*o.keepPrepared,
                 [&](const fs::path& temp) { Preparation().writePng(temp, *prepared); });
  }
  if (outputs.executable) {
    // Made from the run's files as written, before they replace anything.
    const OutputNames written{
        staged.TemporaryOf(outputs.files.bitmap), staged.TemporaryOf(outputs.files.raster), {}, {}};
    staged.Write(*outputs.executable, [&](const fs::path& temp) {
      WriteAtariExecutable(s, written, temp, r.lineOffsets);
    });
  }
  staged.Commit();
  const RunTexts texts = RunTextsOf(r, s);
  out << texts.sourceStatus << "\n" << texts.runStatus << "\n";
  if (!texts.shadesNote.empty()) {
    err << kTool << ": " << ShownFileName(picture) << ": " << texts.shadesNote << " (--prepare)\n";
  }
  if (o.verbose && !texts.autoNote.empty()) out << texts.autoNote << "\n";
  if (o.verbose) out << texts.colourDifference << "\n" << texts.pixelColourDifference << "\n";
  if (o.verbose) ListFiles(o, outputs, out);
  return kExitOk;
}

int Check(const Options& o, const Settings& s, const fs::path& picture, std::ostream& out,
          std::ostream& err) {
  auto preview = std::make_unique<PreviewBitmap>();
  SourcePicture loaded;
  LoadStatus status = LoadStatus::Loaded;
  if (o.prepare) {
    if (o.keepPrepared) CheckPreparedPlace(*o.keepPrepared, picture);  // before decoding
    Settings looked = s;
    const PreparedPicture prepared = PrepareForRun(o, looked, picture, err);
    status = app::PictureSource(Preparation().toPng(prepared), picture).Load(s, *preview, loaded);
    if (status == LoadStatus::Loaded && o.keepPrepared) {
      CheckPreparedPlace(*o.keepPrepared, picture);
      StagedFiles staged;
      staged.Write(*o.keepPrepared,
                   [&](const fs::path& temp) { Preparation().writePng(temp, prepared); });
      staged.Commit();
    }
  } else {
    status = app::PictureSource(picture).Load(s, *preview, loaded);
  }
  if (status != LoadStatus::Loaded) return Refused(picture, status, err);
  out << SourceStatusText(loaded, s) << "\n";
  return kExitOk;
}

// One picture's whole share: its header when there are several, its lines, its exit status.
// A failure ends this picture only.
JobReport PictureJob(const Options& o, const Settings& s, std::size_t index) {
  const fs::path& picture = o.pictures[index];
  std::ostringstream out, err;
  if (o.pictures.size() > 1) {
    out << "==> [" << index + 1 << "/" << o.pictures.size() << "] " << picture.string() << "\n";
  }
  JobReport report;
  try {
    report.code = o.action == Action::Check ? Check(o, s, picture, out, err)
                                            : Convert(o, s, picture, out, err);
  } catch (const std::exception& e) {  // FileError reads "FILE: problem" already
    err << kTool << ": " << e.what() << "\n";
    report.code = kExitError;
  }
  report.preparable = report.code == kExitRefused && !o.prepare && PreparationMayRead(picture);
  report.out = out.str();
  report.err = err.str();
  return report;
}

int Jobs(const Options& o) {
  // Pictures that are prepared run no more at once than share the preparation's memory.
  if (o.prepare) return static_cast<int>(PreparedAtOnce(o));
  if (o.jobs > 0) return o.jobs;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// How the pictures of a batch went, counted by their exit status.
struct BatchCounts {
  int done = 0;
  int refused = 0;  // refused, or the window starts below the picture
  int failed = 0;
  int preparable = 0;  // refused as they stand, but --prepare may take them
  void Count(const JobReport& report) {
    const int code = report.code;
    preparable += report.preparable ? 1 : 0;
    if (code == kExitOk) {
      ++done;
    } else if (code == kExitError) {
      ++failed;
    } else {
      ++refused;
    }
  }
};

// "3 pictures: 2 converted, 1 refused, 0 failed, 0.42 s"
std::string BatchSummary(const Options& o, const BatchCounts& counts, double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  return std::to_string(o.pictures.size()) + " pictures: " + std::to_string(counts.done) +
         (o.action == Action::Check ? " checked, " : " converted, ") +
         std::to_string(counts.refused) + " refused, " + std::to_string(counts.failed) +
         " failed, " + time;
}

// `-o` names the folder to write into; a missing one is made, with the folders above it.
void MakeOutputFolder(const fs::path& dir) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir, ec))) return;  // checked as a folder where it is used
  fs::create_directories(dir, ec);
  if (ec) throw FileError(dir, "cannot make the output folder: " + ec.message());
}

int RunPictures(const Options& o, std::ostream& out, std::ostream& err) {
  const Settings s = RunSettings(o);
  const bool batch = o.pictures.size() > 1;
  if (o.action == Action::Convert) MakeOutputFolder(o.outputDir);
  // A missing output folder fails every picture alike: said once, before the first.
  if (batch && o.action == Action::Convert) CheckOutputTargets(o.outputDir, {});
  // A folder the run may not write into fails every picture alike: said once, before any
  // picture is read or prepared.
  if (o.action == Action::Convert) CheckFolderWritable(o.outputDir);
  if (o.action == Action::Convert && s.TargetMode == kGedPlus) {
    err << kTool << ": note: " << kGedPlusText << "\n";
  }
  const auto start = std::chrono::steady_clock::now();
  BatchCounts counts;
  const int code = RunOrderedJobs(
      o.pictures.size(), Jobs(o), [&](std::size_t i) { return PictureJob(o, s, i); },
      [&](const JobReport& report) {
        out << report.out << std::flush;
        err << report.err << std::flush;
        counts.Count(report);
      });
  // Once a run, after its refusals: the way to the pictures this tool does not take as they are
  // (not for a window below the picture or a file that is no picture at all).
  if (counts.preparable > 0) err << kTool << ": try --prepare to convert any picture\n";
  if (batch) {
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    out << BatchSummary(o, counts, seconds.count()) << "\n";
  }
  return code;
}

int SavePalette(const Options& o, std::ostream& out) {
  const Settings s = RunSettings(o);
  const std::string file = o.name ? *o.name + ".pal" : std::string(kPaletteFileName);
  MakeOutputFolder(o.outputDir);
  SavePaletteFile(o.outputDir, s.CurrentPalette, file);
  out << (o.outputDir / file).string() << "\n";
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
    case Action::Prepare:
      return PrepareCommand(o, RunSettings(o), out, err);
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
