#include "ui/current_picture.h"

namespace chromaline::ui {

app::PictureSource CurrentPicture::UpToDate(const Settings& settings) {
  if (!prepared) return path;
  // The palette, distance and pixel width the picture was prepared under follow the commands.
  prepared->Update(prepared->settings(), settings);
  return AsLastRun();
}

app::PictureSource CurrentPicture::AsLastRun() const {
  if (!prepared) return path;
  return app::PictureSource(prepared->png(), path);
}

}  // namespace chromaline::ui
