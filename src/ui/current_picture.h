#pragma once
// The picture the window converts: a file taken as it stands, or that file prepared, and the
// folder the open dialogs start in.

#include <QString>
#include <exception>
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
  // The bytes of `path` read already (a dropped picture's): the next run takes them rather than
  // read the file again; the runs after it read the file, as for any picture taken as it stands.
  LivePreparation::Bytes asRead;
  // Why reading the chosen file failed, when it was read before the run: the next run reports it.
  std::exception_ptr readError;
  // A stream (a named pipe) gives its bytes once: what it gave, or its error, serves every run.
  bool keepRead = false;
  // The last run of the picture ended with an error (it could not be read, say).
  bool lastRunFailed = false;
  QString folder;  // where the open dialogs start: the last picture's folder

  // The picture of the next run: the file, or the prepared picture brought up to date with
  // the palette, distance and pixel width of `settings`.
  app::PictureSource UpToDate(const Settings& settings);
  // The picture as the last run took it.
  app::PictureSource AsLastRun() const;
  // The bytes the last run took instead of reading the file; none when it read the file.
  const LivePreparation::Bytes& lastRunRead() const { return lastRunRead_; }

 private:
  LivePreparation::Bytes lastRunRead_;  // asRead when the last run took it
};

}  // namespace chromaline::ui
