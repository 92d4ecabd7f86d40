#include "photo_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/stretched_image.h"

namespace chromaline::bench {
namespace {

// Answers the import dialog with the picture; reports any error.
class ImportDialogs : public ui::Dialogs {
 public:
  explicit ImportDialogs(QString file) : file_(std::move(file)) {}
  std::optional<QString> openPicture(QWidget*, const QString&) override { return std::nullopt; }
  std::optional<QString> importPicture(QWidget*, const QString&) override { return file_; }
  void warning(QWidget*, const QString& text, const QString&) override { Fail(text); }
  void error(QWidget*, const QString& text) override { Fail(text); }

 private:
  static void Fail(const QString& text) { throw std::runtime_error(text.toStdString()); }
  QString file_;
};

void Trigger(ui::TForm1& form, std::string_view name) {
  auto* action = form.findChild<QAction*>(QString::fromUtf8(name.data(), qsizetype(name.size())));
  if (!action) throw std::runtime_error("no window action " + std::string(name));
  action->trigger();
}

}  // namespace

bool StartWindow(int argc, char** argv) {
  // Qt picks its platform while the application is constructed, so this has to be set before then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps a reference to the count, so it must outlive this call, which the parameter
  // would not.
  static int appArgc = argc;
  static QApplication app(appArgc, argv);
  return true;
}

PreviewBitmap WindowImport(const std::filesystem::path& file,
                           const std::vector<std::string_view>& actions) {
  const test::TempDir out;
  QDir::setCurrent(QString::fromStdString(out.path().string()));
  ui::TForm1 form(std::make_unique<ImportDialogs>(QString::fromStdString(file.string())));
  for (const std::string_view action : actions) Trigger(form, action);
  Trigger(form, "picture_import");
  // No event loop runs here, so queued events are delivered by this polling; the sleep keeps it
  // from spinning.
  while (form.refining()) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const QImage shown = form.findChild<ui::StretchedImage*>("Image1")->picture();
  PreviewBitmap preview;
  // Copies just the area both pictures share, so neither is indexed outside its bounds.
  for (int y = 0; y < std::min(shown.height(), PreviewBitmap::kHeight); ++y) {
    for (int x = 0; x < std::min(shown.width(), kSourceWidth); ++x) {
      const QRgb c = shown.pixel(x, y);
      preview.SetPixel(
          x, y, MakeColor(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))));
    }
  }
  // Leaves the temporary directory before `out` is destroyed, since some platforms refuse to
  // remove the current directory.
  QDir::setCurrent(QDir::tempPath());
  return preview;
}

}  // namespace chromaline::bench
