#include "cli/preparation.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>

#include "base/file_error.h"
#include "cli/cli.h"
#include "cli/preparation_module_loader.h"
#include "output/output_file.h"
#include "output/staged_files.h"
#include "prepare/picture_header.h"
#include "source/picture_description.h"

namespace chromaline::cli {

namespace fs = std::filesystem;

namespace {

// The header of a picture the preparation reads (a PNG too), if it is one.
std::optional<PictureHeader> PreparableHeader(const fs::path& picture) {
  try {
    return Preparation().readHeader(PictureInput::File(picture));
  } catch (const FileError&) {
    return std::nullopt;
  }
}

bool IsPictureOfAnotherFormat(const fs::path& file) {
  const std::optional<PictureHeader> header = PreparableHeader(file);
  return header && header->format != "PNG";
}

// Each of the pictures prepared at once gets an equal share of the memory one picture alone
// may take, so that together they stay within it.
std::uint64_t DecodeBudgetOf(const Options& o) { return kDefaultDecodeBudget / PreparedAtOnce(o); }

// The processor time a decoding may take is counted for the whole process, which spends it on
// every picture prepared at once: each is given as many times the time one alone may take.
double DecodeSecondsOf(const Options& o) {
  return kDefaultDecodeSeconds * double(PreparedAtOnce(o));
}

}  // namespace

std::size_t PreparedAtOnce(const Options& o) {
  const std::size_t jobs =
      o.jobs > 0 ? std::size_t(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min({jobs, o.pictures.size(), kMostPreparedAtOnce}));
}

PreparedPicture PrepareForRun(const Options& o, Settings& settings, const fs::path& picture,
                              std::ostream& err) {
  PictureInput input = PictureInput::File(picture);
  input.decodeBudget = DecodeBudgetOf(o);
  input.decodeSeconds = DecodeSecondsOf(o);
  LookedPicture looked =
      Preparation().prepareWithLook(input, o.look, o.lookOverrides, o.preparation, settings);
  if (o.verbose) {
    err << kTool << ": " << ShownFileName(picture) << ": prepared as a "
        << WordOf(kLookWords, looked.look) << (o.look == Look::Auto ? " (auto)" : "") << "\n";
  }
  PreparedPicture prepared = std::move(looked.picture);
  for (const std::string& note : prepared.notes) {
    err << kTool << ": " << ShownFileName(picture) << ": " << note << "\n";
  }
  return prepared;
}

void CheckNotAPictureToConvert(const fs::path& target, const fs::path& picture,
                               std::string_view what) {
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return;
  const std::string replaced = "; the " + std::string(what) + " would replace it";
  if (fs::equivalent(target, picture, ec)) {
    throw FileError(target, "is the picture being prepared" + replaced);
  }
  if (IsPictureOfAnotherFormat(target))
    throw FileError(target, "is a picture to convert" + replaced);
}

void CheckPreparedPlace(const fs::path& file, const fs::path& picture) {
  CheckOutputPaths({file});
  CheckNotAPictureToConvert(file, picture, "prepared picture");
}

bool PreparationMayRead(const fs::path& picture) {
  std::error_code ec;
  if (!fs::is_regular_file(picture, ec)) return true;
  return ReadPngHeader(picture) || PreparableHeader(picture);
}

std::string DescribePicture(const fs::path& picture) {
  const std::string name = picture.string();
  if (const std::optional<PngHeader> png = ReadPngHeader(picture))
    return PngDescription(name, *png);
  PictureInput input = PictureInput::File(picture);
  try {
    const PictureHeader header = Preparation().readHeader(input);
    return OtherPictureDescription(name, header.format, header.shownWidth(), header.shownHeight());
  } catch (const FileError& refused) {
    // Read again with no memory budget: only the header step runs, bounded as always by the
    // pixel count and the checks of the work, so a picture refused for its budget alone is
    // still named for what it is.
    input.decodeBudget = std::numeric_limits<std::uint64_t>::max();
    try {
      const PictureHeader header = Preparation().readHeader(input);
      return RefusedOtherPictureDescription(name, header.format, header.shownWidth(),
                                            header.shownHeight(), refused.problem());
    } catch (const FileError&) {
    }
  }
  return NoPictureDescription(name);
}

int PrepareCommand(const Options& o, const Settings& settings, std::ostream& out,
                   std::ostream& err) {
  const fs::path& input = o.pictures.front();
  CheckPreparedPlace(o.preparedFile, input);  // before the picture is decoded
  StagedFiles staged;
  staged.Stage(o.preparedFile);
  Settings looked = settings;
  const PreparedPicture prepared = PrepareForRun(o, looked, input, err);
  staged.Write(o.preparedFile,
               [&](const fs::path& temp) { Preparation().writePng(temp, prepared); });
  staged.Commit();
  if (o.verbose) out << o.preparedFile.string() << "\n";
  return kExitOk;
}

}  // namespace chromaline::cli
