#pragma once
// A picture kept prepared while a front end changes one setting at a time: the file's bytes are
// read once and kept, and so is the scaled picture, so tone, dither, palette and distance cost
// only a new reduction, and a new size, columns, filter, background or pixel width only a new
// scaling from those bytes; the file itself is never read again.
//
//   LivePreparation live("photo.jpg", PrepareSettings{}, settings);
//   prep.brightness = 20;
//   live.Update(prep, settings);  // reduces again, reads nothing
//   app::RunRequest request{app::PictureSource(live.png(), live.file()), settings};

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "colour/palettes.h"
#include "prepare/picture_header.h"
#include "prepare/picture_scaler.h"
#include "prepare/prepare_settings.h"
#include "prepare/prepared_picture.h"
#include "settings/settings.h"
#include "source/png_reader.h"

namespace chromaline {

class LivePreparation {
 public:
  // The bytes of a picture file, shared by every copy of the preparation.
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

  // Prepares `file` as PreparePicture does; throws FileError for a picture that cannot be
  // read or is refused, std::invalid_argument for settings out of range.
  LivePreparation(std::filesystem::path file, const PrepareSettings& settings,
                  const Settings& conversion);
  // The same from the bytes of `file` read already (ReadPreparableBytes). With `cancel`, set
  // from another thread, it throws StepCancelled.
  LivePreparation(Bytes bytes, std::filesystem::path file, const PrepareSettings& settings,
                  const Settings& conversion, const CancelFlag* cancel = nullptr);

  // Brings the picture up to `settings` under the palette, distance and pixel width of
  // `conversion`. Returns true when anything was prepared again. Throws as the constructor
  // does; after a throw everything stays as it was.
  bool Update(const PrepareSettings& settings, const Settings& conversion,
              const CancelFlag* cancel = nullptr);

  const std::filesystem::path& file() const { return file_; }
  const PrepareSettings& settings() const { return settings_; }
  const PreparedPicture& picture() const { return picture_; }
  // The picture resampled, before tone and palette.
  const ScaledPicture& scaled() const { return scaled_; }
  // The picture as the conversion takes it from memory.
  const PngPicture& png() const { return png_; }

 private:
  // What the reduction reads from the conversion settings.
  struct ReductionKey {
    Palette palette{};
    std::uint8_t distance = 0;
    bool shades = false;  // reduced to what a 16-shade segment shows
    bool operator==(const ReductionKey&) const = default;
  };
  static ReductionKey KeyOf(const Settings& conversion);
  static Bytes ReadChecked(const std::filesystem::path& file, const PrepareSettings& settings);
  PictureInput Input(const CancelFlag* cancel) const;
  bool ScaleStillFits(const PrepareSettings& settings, const Settings& conversion) const;

  Bytes bytes_;
  std::filesystem::path file_;
  PrepareSettings settings_;
  ReductionKey key_;
  ScaledPicture scaled_;
  PreparedPicture picture_;
  PngPicture png_;
};

}  // namespace chromaline
