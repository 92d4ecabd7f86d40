#pragma once
// The picture the window converts: a file taken as it stands, or that file prepared, and the
// folder the open dialogs start in.

#include <QString>
#include <filesystem>
#include <optional>

#include "app/run_request.h"
#include "prepare/live_preparation.h"
#include "settings/settings.h"

namespace chromaline::ui {

struct CurrentPicture {
  std::filesystem::path path;
  // The picture's preparation; none for a picture loaded as it stands.
  std::optional<LivePreparation> prepared;
  QString folder;  // where the open dialogs start: the last picture's folder

  // The picture of the next run: the file, or the prepared picture brought up to date with
  // the palette, distance and pixel width of `settings`.
  app::PictureSource UpToDate(const Settings& settings);
  // The picture as the last run took it.
  app::PictureSource AsLastRun() const;
};

}  // namespace chromaline::ui
