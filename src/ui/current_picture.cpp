#include "ui/current_picture.h"

#include <utility>

namespace chromaline::ui {

app::PictureSource CurrentPicture::UpToDate(const Settings& settings) {
  if (!prepared) {
    if (readError) {
      if (keepRead) std::rethrow_exception(readError);
      std::rethrow_exception(std::exchange(readError, nullptr));
    }
    lastRunRead_ = keepRead ? asRead : std::exchange(asRead, nullptr);
    return AsLastRun();
  }
  // The palette, distance and pixel width the picture was prepared under follow the commands.
  prepared->Update(prepared->settings(), settings);
  return AsLastRun();
}

app::PictureSource CurrentPicture::AsLastRun() const {
  if (!prepared) return lastRunRead_ ? app::PictureSource(lastRunRead_, path) : path;
  return app::PictureSource(prepared->png(), path);
}

}  // namespace chromaline::ui
