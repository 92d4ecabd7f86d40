// The one symbol of the preparation module (see preparation_module.h).

#include "prepare/preparation_module.h"

namespace {

using namespace chromaline;

PreparedPicture Prepare(const PictureInput& input, const PrepareSettings& settings,
                        const Settings& conversion) {
  return PreparePicture(input, settings, conversion);
}

PictureHeader Header(const PictureInput& input) { return ReadPictureHeader(input); }

constexpr PreparationModule kModule{&Prepare, &Header, &ToPngPicture, &WritePreparedPng,
                                    &PrepareWithLook};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PreparationModule*
chromaline_preparation_module() {
  return &kModule;
}
