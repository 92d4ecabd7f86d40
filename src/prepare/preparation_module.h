#pragma once
// The preparation's entry points as one table, which a module built from this library hands
// out, so that the command-line tool loads libvips only when a picture is to be prepared.

#include <filesystem>

#include "prepare/look.h"
#include "prepare/picture_header.h"
#include "prepare/prepare_settings.h"
#include "prepare/prepared_picture.h"
#include "settings/settings.h"
#include "source/png_reader.h"

namespace chromaline {

struct PreparationModule {
  PreparedPicture (*prepare)(const PictureInput& input, const PrepareSettings& settings,
                             const Settings& conversion);
  PictureHeader (*readHeader)(const PictureInput& input);
  PngPicture (*toPng)(const PreparedPicture& picture);
  void (*writePng)(const std::filesystem::path& file, const PreparedPicture& picture);
  LookedPicture (*prepareWithLook)(const PictureInput& input, Look look,
                                   const LookOverrides& overrides,
                                   const PrepareSettings& preparation, Settings& conversion);
};

// The name of the module's one exported function, which returns its table.
inline constexpr const char* kPreparationModuleEntry = "chromaline_preparation_module";
using PreparationModuleEntry = const PreparationModule* (*)();

}  // namespace chromaline
