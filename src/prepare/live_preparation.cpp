/*
 * Runs a two-stage pipeline, scaling file bytes and then reducing them to palette colours, and
 * keeps the result of each stage. An update compares the new settings with those behind the kept
 * results and restarts at the earliest stage they affect. The PNG form is derived from the reduced
 * picture, so the two are replaced together.
 */
#include "prepare/live_preparation.h"

#include <optional>
#include <utility>

namespace chromaline {

// `file` is copied, not moved: arguments have no fixed evaluation order, so a move could empty the
// path before ReadChecked uses it.
LivePreparation::LivePreparation(std::filesystem::path file, const PrepareSettings& settings,
                                 const Settings& conversion)
    : LivePreparation(ReadChecked(file, settings), file, settings, conversion) {}

// Settings out of range are told before the file is read.
LivePreparation::Bytes LivePreparation::ReadChecked(const std::filesystem::path& file,
                                                    const PrepareSettings& settings) {
  CheckPrepareSettings(settings);
  return std::make_shared<const std::vector<std::uint8_t>>(ReadPreparableBytes(file));
}

LivePreparation::LivePreparation(Bytes bytes, std::filesystem::path file,
                                 const PrepareSettings& settings, const Settings& conversion,
                                 const CancelFlag* cancel)
    : bytes_(std::move(bytes)),
      file_(std::move(file)),
      settings_(settings),
      key_(KeyOf(conversion)) {
  // Repeated here because callers holding the bytes already come straight to this constructor.
  CheckPrepareSettings(settings);
  scaled_ = ScalePicture(Input(cancel), settings, conversion.PixelMask());
  picture_ = ReducePicture(scaled_, settings, conversion);
  png_ = ToPngPicture(picture_);
}

PictureInput LivePreparation::Input(const CancelFlag* cancel) const {
  PictureInput input = PictureInput::Memory(*bytes_, file_);
  input.cancel = cancel;
  return input;
}

LivePreparation::ReductionKey LivePreparation::KeyOf(const Settings& conversion) {
  // Any further conversion setting the reduction comes to depend on must join this key, or Update
  // would return false and keep a stale picture.
  return {conversion.CurrentPalette, conversion.DistanceMode, conversion.SixteenShades()};
}

bool LivePreparation::ScaleStillFits(const PrepareSettings& settings,
                                     const Settings& conversion) const {
  // The pixel mask counts only through the column repeat it yields, so two masks with the same
  // repeat share one scaling.
  return ScalesAlike(settings_, settings) &&
         ColumnRepeat(settings.columns, conversion.PixelMask()) == scaled_.repeat;
}

bool LivePreparation::Update(const PrepareSettings& settings, const Settings& conversion,
                             const CancelFlag* cancel) {
  const ReductionKey key = KeyOf(conversion);
  const bool rescale = !ScaleStillFits(settings, conversion);
  if (!rescale && settings == settings_ && key == key_) return false;
  CheckPrepareSettings(settings);
  // Everything is made aside first, so a failure leaves the picture as it was.
  std::optional<ScaledPicture> rescaled;
  // `cancel` reaches the scaling alone; an update that only reduces runs to its end.
  if (rescale) rescaled = ScalePicture(Input(cancel), settings, conversion.PixelMask());
  PreparedPicture picture = ReducePicture(rescaled ? *rescaled : scaled_, settings, conversion);
  PngPicture png = ToPngPicture(picture);
  if (rescaled) scaled_ = std::move(*rescaled);
  picture_ = std::move(picture);
  png_ = std::move(png);
  settings_ = settings;
  key_ = key;
  return true;
}

}  // namespace chromaline
