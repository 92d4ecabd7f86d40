#pragma once
// The preparation panel: a non-modal dialog with every preparation setting, what the picture
// is and what its preparation noted. It holds no picture; the window prepares and converts
// whenever the panel reports a setting as changed, and OK or Cancel ends the panel.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "prepare/look.h"
#include "prepare/picture_header.h"
#include "prepare/prepare_settings.h"

class QComboBox;
class QFormLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QToolButton;

namespace chromaline::ui {

class Dialogs;

class PreparationPanel : public QDialog {
  Q_OBJECT

 public:
  // `dialogs` asks for the background colour; it must outlive the panel.
  PreparationPanel(Dialogs& dialogs, QWidget* parent);

  // The settings as the controls show them.
  PrepareSettings settings() const { return settings_; }
  // Shows `settings` in the controls without reporting a change.
  void setSettings(const PrepareSettings& settings);
  // The look chosen in the panel (Auto at first) and the one the picture was found to have.
  Look look() const { return look_; }
  Look detectedLook() const { return detected_; }
  // Shows `detected` as the picture's look, and `chosen` as the look chosen, without reporting
  // a change.
  void setLook(Look chosen, Look detected);
  // Shows the picture's name and header, the size it was prepared to and the notes of its
  // preparation.
  void showPicture(const QString& name, const PictureHeader& header, int preparedHeight,
                   const std::vector<std::string>& notes);

 signals:
  // A setting was committed: a choice made, a slider let go or stepped, a number or a colour
  // entered. Dragging a slider reports nothing until it is let go.
  void settingsChanged();
  // A look was chosen in the Look box (its filter and dither are in the settings already);
  // settingsChanged follows when they changed.
  void lookChosen();

 private:
  void BuildControls();
  // A slider with its value shown beside it, as a row of `form`.
  QSlider* AddSlider(QFormLayout* form, const QString& caption, const char* name, int min, int max,
                     QString (*format)(int));
  // Reads every control into settings_ and reports the change when there is one.
  void Commit();
  void ChooseBackground();
  // A look chosen: its filter and dither go into the controls, and the choice and the change
  // are reported.
  void ChooseLook();
  // The background's swatch and text from settings_.
  void ShowBackground();
  // Line count and strength are usable only where they mean something.
  void UpdateEnabled();
  // Brightness, contrast, saturation and gamma to no change, reported as one change.
  void ResetTone();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Dialogs& dialogs_;
  PrepareSettings settings_;
  Look look_ = Look::Auto;
  Look detected_ = Look::Photo;
  bool showing_ = false;  // set while setSettings fills the controls
  QComboBox* look_combo_ = nullptr;
  QComboBox* fitKind_ = nullptr;
  QSpinBox* fitLines_ = nullptr;
  QComboBox* columns_ = nullptr;
  QComboBox* filter_ = nullptr;
  QSlider* brightness_ = nullptr;
  QSlider* contrast_ = nullptr;
  QSlider* saturation_ = nullptr;
  QSlider* gamma_ = nullptr;
  QComboBox* dither_ = nullptr;
  QSlider* strength_ = nullptr;
  QLineEdit* background_ = nullptr;
  QToolButton* swatch_ = nullptr;
  QLabel* source_ = nullptr;
  QLabel* notes_ = nullptr;
  std::vector<std::function<void()>> valueShowers_;  // each slider's value text, refreshed
};

}  // namespace chromaline::ui
