#pragma once
// The main window as its controllers see it: its views, the picture it converts, its dialogs,
// and the steps they start in it. The window implements it; each controller keeps a reference.

#include <QWidget>
#include <cstdint>
#include <exception>

#include "settings/settings.h"
#include "ui/background_step.h"
#include "ui/current_picture.h"
#include "ui/dialogs.h"
#include "ui/picture_views.h"

namespace chromaline::ui {

class PictureWindow {
 public:
  // Refine and the dither within the registers: what a look chooses for the conversion.
  struct RefineChoices {
    bool refine = false;
    std::uint8_t ditherRegisters = kDitherNone;
    bool operator==(const RefineChoices&) const = default;
  };

  virtual QWidget* widget() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual const Settings& settings() const = 0;
  virtual CurrentPicture& picture() = 0;
  // Where reading and preparing a picture run, off the window's thread.
  virtual BackgroundStep& step() = 0;
  virtual const PictureViews& views() const = 0;
  // True while a chosen picture has not failed the checks.
  virtual bool pictureLoaded() const = 0;

  // Converts the current picture again with the current settings.
  virtual void RerunConversion() = 0;
  // Opens `file` as File does once its dialog has chosen it.
  virtual void OpenPicture(const QString& file) = 0;
  // Prepares `file` and opens the preparation panel for it.
  virtual void ImportPicture(const QString& file) = 0;
  // The same with the bytes of `file` read already.
  virtual void ImportPictureBytes(const QString& file, LivePreparation::Bytes bytes) = 0;
  // The setting menus as a picture that has been chosen makes them, or as none does.
  virtual void EnablePictureCommands() = 0;
  virtual void DisablePictureCommands() = 0;
  // Sets Refine and the dither within the registers, and the Picture menu's checks with them;
  // converts nothing.
  virtual void SetRefineChoices(RefineChoices choices) = 0;
  // The refine still running will show nothing.
  virtual void CancelRefine() = 0;
  // Reports a failed step in an error box.
  virtual void ReportError(const std::exception& error) = 0;

 protected:
  ~PictureWindow() = default;
};

}  // namespace chromaline::ui
