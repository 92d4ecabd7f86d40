/*
 * Drives a real main window from test code with no dialog blocking on user input. A test queues
 * answers in the fake dialogs, triggers an action found by its objectName, then reads the fake's
 * records or the window's widgets. The window owns the fake while the harness keeps a plain
 * pointer to it, so both reach the same queues. The free functions at the end send drag events and
 * judge how labels and images came out.
 */
#include "window_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <filesystem>
#include <stdexcept>

#include "ui/panel_status_bar.h"
#include "ui/stretched_image.h"

namespace chromaline::test {

std::optional<QString> FakeDialogs::openPicture(QWidget*, const QString& folder) {
  ++openCount;
  openFolders.push_back(folder);
  // An empty queue cancels without using anything up, while an empty string uses up one entry.
  // Queuing "", "a.png" therefore cancels the first call and answers the second with a.png.
  if (answers.empty()) return std::nullopt;
  const QString answer = answers.front();
  answers.pop_front();
  if (answer.isEmpty()) return std::nullopt;
  return answer;
}

void FakeDialogs::warning(QWidget*, const QString& text, const QString& caption) {
  // Message holds the text first, then the caption; about() receives them the other way round and
  // swaps them to fit.
  warnings.push_back({text, caption});
}

void FakeDialogs::error(QWidget*, const QString& text) { errors.push_back(text); }

void FakeDialogs::about(QWidget*, const QString& caption, const QString& text) {
  abouts.push_back({text, caption});
}

std::optional<QString> FakeDialogs::exportBase(QWidget*, const QString& suggestion) {
  exportSuggestions.push_back(suggestion);
  if (exportAnswers.empty()) return std::nullopt;
  const QString answer = exportAnswers.front();
  exportAnswers.pop_front();
  if (answer.isEmpty()) return std::nullopt;
  return answer;
}

bool FakeDialogs::confirmReplace(QWidget*, const QStringList& files) {
  replaceQuestions.push_back(files);
  // One standing answer for every question, not a queue: it holds until the test changes it.
  return replaceAnswer;
}

std::optional<QString> FakeDialogs::openPalette(QWidget*, const QString& folder) {
  paletteFolders.push_back(folder);
  if (paletteAnswers.empty()) return std::nullopt;
  const QString answer = paletteAnswers.front();
  paletteAnswers.pop_front();
  if (answer.isEmpty()) return std::nullopt;
  return answer;
}

std::optional<QString> FakeDialogs::importPicture(QWidget*, const QString& folder) {
  importFolders.push_back(folder);
  if (importAnswers.empty()) return std::nullopt;
  const QString answer = importAnswers.front();
  importAnswers.pop_front();
  if (answer.isEmpty()) return std::nullopt;
  return answer;
}

bool FakeDialogs::askImport(QWidget*, const QString& text) {
  importQuestions.push_back(text);
  return importAnswer;
}

std::optional<QColor> FakeDialogs::chooseColour(QWidget*, const QColor&) {
  // No queued value stands for cancel here: even an invalid QColor is handed back as an answer.
  if (colourAnswers.empty()) return std::nullopt;
  const QColor answer = colourAnswers.front();
  colourAnswers.pop_front();
  return answer;
}

WindowHarness::WindowHarness() : previousDir_(QDir::currentPath()) {
  // Must come before the window is built, so that relative paths used by its constructor already
  // resolve in the temporary directory.
  QDir::setCurrent(QString::fromStdString(dir_.path().string()));
  auto dialogs = std::make_unique<FakeDialogs>();
  // Taken before the move empties `dialogs`; valid only as long as the window keeps the fake
  // alive.
  dialogs_ = dialogs.get();
  form_ = std::make_unique<ui::TForm1>(std::move(dialogs));
}

WindowHarness::~WindowHarness() {
  // The window goes first, while the temporary directory is still current. dir_ is destroyed after
  // this body, when the process has already left it.
  form_.reset();
  QDir::setCurrent(previousDir_);
}

QString WindowHarness::writePicture(const std::string& name, std::uint32_t height) {
  return writePng(name, PhotoLikeSpec(height));
}

QString WindowHarness::writePng(const std::string& name, const PngSpec& spec) {
  WritePng(dir_ / name, spec);
  return QString::fromStdString((dir_ / name).string());
}

void WindowHarness::openFile(const std::optional<QString>& file) {
  // Without a file nothing is queued, so the dialog cancels only if no earlier answer is left
  // over.
  if (file) dialogs_->answers.push_back(*file);
  // A disabled action ignores trigger(), and the queued answer then waits for the next open
  // dialog.
  action("F1")->trigger();
}

void WindowHarness::importFile(const QString& file) {
  dialogs_->importAnswers.push_back(file);
  action("picture_import")->trigger();
}

ui::PreparationPanel* WindowHarness::panel() const {
  for (auto* panel : form_->findChildren<ui::PreparationPanel*>()) {
    // isVisible() also needs the window itself to be shown; before that the result is null even
    // with a panel present.
    if (panel->isVisible()) return panel;
  }
  return nullptr;
}

QAction* WindowHarness::action(const char* name) const {
  auto* found = form_->findChild<QAction*>(QString::fromLatin1(name));
  if (!found) throw std::runtime_error(std::string("no action ") + name);
  return found;
}

QMenu* WindowHarness::menu(const char* name) const {
  auto* found = form_->findChild<QMenu*>(QString::fromLatin1(name));
  if (!found) throw std::runtime_error(std::string("no menu ") + name);
  return found;
}

bool WindowHarness::isEnabled(const char* name) const {
  // Menus are tried first, since a menu's state sits on its menuAction(). Other names go to
  // action(), which throws if there is none.
  if (auto* m = form_->findChild<QMenu*>(QString::fromLatin1(name))) {
    return m->menuAction()->isEnabled();
  }
  return action(name)->isEnabled();
}

ui::TScrollBox* WindowHarness::scrollBox() const {
  return form_->findChild<ui::TScrollBox*>(QStringLiteral("ScrollBox1"));
}

QImage WindowHarness::view(const char* name) const {
  return form_->findChild<ui::StretchedImage*>(QString::fromLatin1(name))->picture();
}

QLabel* WindowHarness::label(const char* name) const {
  auto* found = form_->findChild<QLabel*>(QString::fromLatin1(name));
  if (!found) throw std::runtime_error(std::string("no label ") + name);
  return found;
}

QString WindowHarness::labelText(const char* name) const { return label(name)->text(); }

QString WindowHarness::panelText(int panel) const {
  return form_->findChild<ui::PanelStatusBar*>(QStringLiteral("StatusBar1"))->panelText(panel);
}

bool WindowHarness::fileExists(const char* name) const {
  return std::filesystem::exists(dir_ / name);
}

bool DragAndDrop(ui::TForm1& form, const QList<QUrl>& urls, bool drop) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Starts as refused, so acceptance can only come from the window's handling.
  enter.setAccepted(false);
  QCoreApplication::sendEvent(&form, &enter);
  if (!drop) return enter.isAccepted();
  QDropEvent dropEvent(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  dropEvent.setAccepted(false);
  // Sent even if the enter was refused; the result then reflects the drop alone.
  QCoreApplication::sendEvent(&form, &dropEvent);
  return dropEvent.isAccepted();
}

bool ShowsWholeText(const QWidget& window, const QLabel& label) {
  if (!label.isVisible() || !window.isVisible()) return false;
  const QRect inWindow(label.mapTo(&window, QPoint(0, 0)), label.size());
  if (!window.rect().contains(inWindow)) return false;
  // Wrapped text is judged by the height it needs at the current width: three lines in a label two
  // lines high fail.
  if (label.wordWrap()) return label.heightForWidth(label.width()) <= label.height();
  const QFontMetrics metrics = label.fontMetrics();
  const QRect room = label.contentsRect();
  return metrics.horizontalAdvance(label.text()) <= room.width() &&
         metrics.height() <= room.height();
}

bool IsBlack(const QImage& image, int fromRow) {
  // Leaves out the padding that aligns scan lines to four bytes: 5 pixels of 24 bits give 15 bytes
  // of a 16-byte line.
  const qsizetype rowBytes = static_cast<qsizetype>(image.width()) * image.depth() / 8;
  for (int y = fromRow; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (qsizetype i = 0; i < rowBytes; ++i) {
      // Compares raw bytes, so an opaque alpha byte of 255 counts as not black.
      if (row[i] != 0) return false;
    }
  }
  return true;
}

}  // namespace chromaline::test
