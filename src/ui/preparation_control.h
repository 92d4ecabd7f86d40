#pragma once
// The preparation panel's side in the window: it opens the panel for an imported picture or
// for the picture in view, prepares and converts again whenever the panel's settings change,
// keeps the prepared picture on OK and brings back what was shown before on Cancel.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <optional>

#include "prepare/live_preparation.h"
#include "prepare/look.h"
#include "ui/picture_views.h"
#include "ui/picture_window.h"

namespace chromaline::ui {

class PreparationPanel;

class PreparationControl : public QObject {
 public:
  explicit PreparationControl(PictureWindow& window);
  // The panel goes with it.
  ~PreparationControl() override;
  PreparationControl(const PreparationControl&) = delete;
  PreparationControl& operator=(const PreparationControl&) = delete;

  // "Preparation...": the panel for the picture in view, starting from the settings it was
  // prepared with (the defaults for a picture loaded as it stands).
  void OpenForPicture();
  // Prepares `file` with the default settings and shows it from the top with the panel open.
  // A picture that cannot be prepared is reported and changes nothing.
  void Import(const QString& file);
  // The same with the bytes of `file` read already: the file is not read again.
  void Import(const QString& file, LivePreparation::Bytes bytes);
  // Closes the panel and forgets the picture shown before it (a new picture replaces both).
  void Close();

 private:
  // What the window showed when the panel opened, for its Cancel.
  struct ShownPicture {
    bool loaded = false;
    std::filesystem::path path;
    std::optional<LivePreparation> prepared;
    int scroll = 0;
    int scrollRangeLines = 0;  // the rows the scroll range was fitted to
    PictureViews::Texts texts;
    PictureWindow::RefineChoices refine;
    bool failed = false;  // its last run ended with an error
  };

  // Makes `live` the current picture with the panel open for it, remembering the picture shown
  // before unless the panel is already open; with `look`, the conversion takes its Refine and
  // dither within the registers.
  void Start(LivePreparation live, bool fromTop, std::optional<Look> look = std::nullopt);
  // Sets the window's Refine and dither within the registers as `look` chooses them; true when
  // that changed them.
  bool TakeLook(Look look);
  // A look chosen in the panel: its conversion choices, converted at once when the
  // preparation stays as it was (else its settingsChanged converts).
  void LookChosen();
  void ShowPanel();
  // Where the panel of `panel` size opens: beside the window and on the screen.
  QPoint PanelPlace(QSize panel) const;
  // The picture's name, size and notes in the panel.
  void ShowPanelPicture();
  // The panel's settings changed: prepare again and convert.
  void SettingsChanged();
  // Cancel: the picture shown before the panel opened comes back.
  void Drop();
  // The scroll range follows the prepared picture's height; a view below a picture made shorter
  // moves to its last window.
  void KeepWindowInPicture();

  PictureWindow& window_;
  QPointer<PreparationPanel> panel_;
  std::optional<ShownPicture> beforePanel_;
  // The prepared picture's look: as chosen in the panel, and as found in the picture.
  Look chosenLook_ = Look::Auto;
  Look detectedLook_ = Look::Photo;
};

}  // namespace chromaline::ui
