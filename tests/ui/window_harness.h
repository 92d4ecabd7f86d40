#pragma once
// A main window driven without modal loops: a fake for every dialog, the current directory set
// to a fresh temporary directory for as long as the window lives, and lookups by objectName.

#include <QAction>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/preparation_panel.h"
#include "ui/scroll_box.h"

namespace chromaline::test {

// Records every dialog; the open dialog answers from a queue (an empty queue or an empty
// answer cancels).
class FakeDialogs : public ui::Dialogs {
 public:
  struct Message {
    QString text;
    QString caption;
  };

  std::optional<QString> openPicture(QWidget*, const QString& folder) override;
  void warning(QWidget*, const QString& text, const QString& caption) override;
  void error(QWidget*, const QString& text) override;
  std::optional<QString> exportBase(QWidget*, const QString& suggestion) override;
  bool confirmReplace(QWidget*, const QStringList& files) override;
  std::optional<QString> openPalette(QWidget*, const QString& folder) override;
  std::optional<QString> importPicture(QWidget*, const QString& folder) override;
  std::optional<QColor> chooseColour(QWidget*, const QColor& initial) override;
  bool askImport(QWidget*, const QString& text) override;
  void about(QWidget*, const QString& caption, const QString& text) override;

  std::deque<QString> answers;
  int openCount = 0;
  std::vector<QString> openFolders;  // the folder each open dialog started in
  std::vector<Message> warnings;
  std::vector<Message> abouts;
  std::vector<QString> errors;
  // The export dialog answers from its own queue; the replace question with `replaceAnswer`.
  std::deque<QString> exportAnswers;
  std::vector<QString> exportSuggestions;
  bool replaceAnswer = false;
  std::vector<QStringList> replaceQuestions;
  // The palette dialog answers from its own queue, as the open dialog does.
  std::deque<QString> paletteAnswers;
  std::vector<QString> paletteFolders;
  // The import dialog answers from its own queue, as the open dialog does.
  std::deque<QString> importAnswers;
  std::vector<QString> importFolders;
  // The colour dialog answers from its queue; an empty queue cancels.
  std::deque<QColor> colourAnswers;
  // The question whether to import a refused picture: each one asked, and the answer.
  std::vector<QString> importQuestions;
  bool importAnswer = false;
};

class WindowHarness {
 public:
  WindowHarness();
  ~WindowHarness();
  WindowHarness(const WindowHarness&) = delete;
  WindowHarness& operator=(const WindowHarness&) = delete;

  ui::TForm1& form() { return *form_; }
  FakeDialogs& dialogs() { return *dialogs_; }
  const TempDir& dir() const { return dir_; }

  // Writes a photograph-like 320 x `height` picture into the directory; returns its path.
  QString writePicture(const std::string& name, std::uint32_t height);
  // Writes `spec` as `name` into the directory; returns its path.
  QString writePng(const std::string& name, const PngSpec& spec);
  // File, with `file` chosen in the open dialog (cancelled when empty).
  void openFile(const std::optional<QString>& file);
  // "Import picture...", with `file` chosen in the import dialog.
  void importFile(const QString& file);
  // The preparation panel while it is open; null when it is not.
  ui::PreparationPanel* panel() const;

  QAction* action(const char* name) const;
  QMenu* menu(const char* name) const;
  // Enabled state of an action or of a menu's entry in the menu bar.
  bool isEnabled(const char* name) const;
  ui::TScrollBox* scrollBox() const;
  QImage view(const char* name) const;    // "src_img" or "Image1"
  QLabel* label(const char* name) const;  // a label of the window or of its status bar
  QString labelText(const char* name) const;
  QString panelText(int panel) const;
  bool fileExists(const char* name) const;

 private:
  TempDir dir_;
  QString previousDir_;
  FakeDialogs* dialogs_ = nullptr;
  std::unique_ptr<ui::TForm1> form_;
};

// Sends a drag entering the window, then (with `drop`) a drop, carrying `urls`; true when the
// window took it.
bool DragAndDrop(ui::TForm1& form, const QList<QUrl>& urls, bool drop);

// True when `label` shows within `window` (the window shown) with all of its text: nothing of
// it is cut by the label's edges or by the window's.
bool ShowsWholeText(const QWidget& window, const QLabel& label);

// True when rows `fromRow` to the end of `image` are black.
bool IsBlack(const QImage& image, int fromRow = 0);

// The six menus that a File command enables.
inline constexpr const char* kSettingMenuNames[] = {"Mode1",       "Palette1", "CPU1",
                                                    "Background1", "Raster1",  "Offset1"};

}  // namespace chromaline::test
