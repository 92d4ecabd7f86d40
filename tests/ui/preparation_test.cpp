// Picture > "Import picture..." and "Preparation...": a picture of any format prepared in the
// panel, converted live, kept with OK as the picture that scrolling and commands convert,
// given up with Cancel; pictures the loader refuses dropped onto the window.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "convert/conversion_run.h"
#include "photo_files.h"
#include "prepare/prepared_picture.h"
#include "support/run_picture.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

class PreparationTest : public QObject {
  Q_OBJECT

 private slots:
  void preparationNeedsAPictureImportDoesNot();
  void importedPictureIsConvertedLiveAndKeptWithOk();
  void importGivesTheFilesOfTheToolsDefaults_data();
  void importGivesTheFilesOfTheToolsDefaults();
  void lookSetsRefineAndMenuChoicesWinUntilTheNextLook();
  void cancelReturnsToThePictureShownBefore();
  void preparationOfThePictureInViewStartsFromItsSettings();
  void acceptedPictureKeepsItsPixelsWithOk();
  void lookIsShownAndChosenInThePanel();
  void picturesThatCannotBePreparedAreReported();
  void droppedPictureTheLoaderRefusesGoesThroughThePanel();
  void refusedPictureIsDescribedAndOfferedForImport();
  void returnInAFieldAppliesItWithoutClosingThePanel();
  void preparedHeightSetsTheScrollRange();
  void toneControlsStartInTheMiddleAndReset();
  void greyedOutControlsShowNoValue();
  void panelLeavesTheOutputViewInSight();
};

namespace {

using Files = std::vector<std::vector<unsigned char>>;

constexpr const char* kOutputNames[] = {"output.mic", "output.rcl", "output.mch",
                                        "output_diff.bmp"};

Files OutputFiles(const std::filesystem::path& dir) {
  Files files;
  for (const char* name : kOutputNames) files.push_back(ReadFileBytes(dir / name));
  return files;
}

constexpr int kRefineTimeoutMs = 30'000;

// The files a one-pass run of `file`, prepared with `prep` under `settings`, writes for the
// window at `windowStart`: what the window must have written at once, before any refine.
Files Expected(const QString& file, const PrepareSettings& prep, Settings settings,
               int windowStart) {
  settings.refine = false;
  const std::filesystem::path path = file.toStdString();
  TempDir out;
  auto preview = std::make_unique<PreviewBitmap>();
  const PreparedPicture prepared = PreparePicture(path, prep, settings);
  test::RunPicture(settings, {ToPngPicture(prepared), path.filename()}, windowStart, out.path(),
                   *preview);
  return OutputFiles(out.path());
}

QString WritePicture(const WindowHarness& h, const std::string& name, int width, int height) {
  const std::filesystem::path file = h.dir() / name;
  WritePhoto(file, width, height);
  return QString::fromStdString(file.string());
}

template <typename T>
T* Control(ui::PreparationPanel* panel, const char* name) {
  T* control = panel->findChild<T*>(QString::fromLatin1(name));
  if (!control) qFatal("no control %s", name);
  return control;
}

void StepDown(WindowHarness& h) {
  h.scrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

// What the window shows.
struct Shown {
  QImage source, output;
  QStringList texts;
  int scroll = 0;
  bool operator==(const Shown&) const = default;
};

Shown Look(const WindowHarness& h) {
  return {h.view("src_img"),
          h.view("Image1"),
          {h.labelText("Label1"), h.labelText("Label2"), h.panelText(0), h.panelText(1),
           h.labelText("colour_difference")},
          h.scrollBox()->verticalScrollBar()->value()};
}

}  // namespace

void PreparationTest::preparationNeedsAPictureImportDoesNot() {
  WindowHarness h;
  QVERIFY(h.isEnabled("picture_import"));
  QVERIFY(!h.isEnabled("picture_preparation"));
  h.action("picture_import")->trigger();  // cancelled
  QCOMPARE(h.dialogs().importFolders, std::vector<QString>{QString()});
  QVERIFY(!h.panel());
  QCOMPARE(h.form().conversionCount(), 0);
  h.openFile(h.writePicture("photo.png", 100));
  QVERIFY(h.isEnabled("picture_preparation"));
  h.openFile({});
  QVERIFY(!h.isEnabled("picture_preparation"));
}

void PreparationTest::importedPictureIsConvertedLiveAndKeptWithOk() {
  WindowHarness h;
  h.form().show();  // the scroll range counts the shown view's height
  QVERIFY(QTest::qWaitForWindowExposed(&h.form()));
  // 300 lines once prepared, so that the view scrolls. RGB: refused as it stands.
  const QString file = WritePicture(h, "photo.png", 640, 600);
  h.importFile(file);
  ui::PreparationPanel* panel = h.panel();
  QVERIFY(panel);
  QCOMPARE(h.form().conversionCount(), 1);
  QVERIFY(h.form().pictureLoaded());
  for (const char* menu : {"Mode1", "Palette1", "CPU1", "Background1", "Raster1"}) {
    QVERIFY2(h.isEnabled(menu), menu);
  }
  QVERIFY(h.isEnabled("picture_preparation"));
  QCOMPARE(h.labelText("Label1"), QStringLiteral("photo.png"));
  QCOMPARE(Control<QLabel>(panel, "prepare_source")->text(),
           QStringLiteral("photo.png: PNG, 640 x 600 pixels, prepared to 320 x 300"));
  // A photo: smooth resize and a dither into the palette (the window's Refine and dither menus
  // stay as they are).
  PrepareSettings prep;
  prep.dither = DitherKind::FloydSteinberg;
  QVERIFY(OutputFiles(h.dir().path()) == Expected(file, prep, h.form().settings(), 0));

  const std::pair<const char*, const char*> shownValues[] = {
      {"prepare_brightness_value", "0"},
      {"prepare_contrast_value", "0"},
      {"prepare_saturation_value", "100 %"},
      {"prepare_gamma_value", "1.00"},
      {"prepare_dither_strength_value", "100 %"}};  // the photo look dithers
  for (const auto& [name, text] : shownValues) {
    QCOMPARE(Control<QLabel>(panel, name)->text(), QString::fromLatin1(text));
  }
  // A drag converts nothing until the slider is let go.
  auto* brightness = Control<QSlider>(panel, "prepare_brightness");
  brightness->setSliderDown(true);
  brightness->setSliderPosition(40);
  QCOMPARE(h.form().conversionCount(), 1);
  QCOMPARE(Control<QLabel>(panel, "prepare_brightness_value")->text(), QStringLiteral("+40"));
  brightness->setSliderDown(false);
  QCOMPARE(h.form().conversionCount(), 2);
  prep.brightness = 40;
  QVERIFY(panel->settings() == prep);
  QVERIFY(OutputFiles(h.dir().path()) == Expected(file, prep, h.form().settings(), 0));
  Control<QComboBox>(panel, "prepare_dither")->setCurrentIndex(0);
  prep.dither = DitherKind::None;
  QCOMPARE(h.form().conversionCount(), 3);
  QVERIFY(OutputFiles(h.dir().path()) == Expected(file, prep, h.form().settings(), 0));

  panel->accept();
  QVERIFY(!h.panel());
  StepDown(h);
  QCOMPARE(h.form().conversionCount(), 4);
  QVERIFY(OutputFiles(h.dir().path()) == Expected(file, prep, h.form().settings(), 1));
  // Commands prepare again under their palette and pixel width, from the bytes read at the
  // import: the file itself is not read again.
  const std::filesystem::path path = file.toStdString(), away = h.dir() / "away.png";
  std::filesystem::rename(path, away);
  h.action("pal_real")->trigger();
  h.action("gr10")->trigger();
  std::filesystem::rename(away, path);
  QVERIFY(h.dialogs().errors.empty());
  QCOMPARE(h.form().conversionCount(), 6);
  QVERIFY(OutputFiles(h.dir().path()) == Expected(file, prep, h.form().settings(), 1));
  QCOMPARE(h.labelText("Label1"), QStringLiteral("photo.png"));

  // Export writes the prepared picture's window, refined as the import's look chose.
  QTRY_VERIFY_WITH_TIMEOUT(!h.form().refining(), kRefineTimeoutMs);
  h.dialogs().exportAnswers.push_back(QString::fromStdString((h.dir() / "mine").string()));
  h.action("picture_export")->trigger();
  QVERIFY(h.dialogs().errors.empty());
  QCOMPARE(ReadFileBytes(h.dir() / "mine.mic"), ReadFileBytes(h.dir() / "output.mic"));
}

void PreparationTest::importGivesTheFilesOfTheToolsDefaults_data() {
  QTest::addColumn<bool>("photo");
  QTest::addColumn<QString>("mode");
  QTest::addColumn<QString>("colours");
  const std::pair<const char*, const char*> modes[] = {{"gr15", "4"}, {"gr10", "9"}, {"gr9", "16"}};
  for (const bool photo : {true, false}) {
    for (const auto& [mode, colours] : modes) {
      QTest::addRow("%s, %s colours", photo ? "photo" : "drawing", colours)
          << photo << QString::fromLatin1(mode) << QString::fromLatin1(colours);
    }
  }
}

// Import takes the tool's defaults for the picture's look, Refine and the dither within the
// registers included: once the refine has finished, the window's files are the tool's.
void PreparationTest::importGivesTheFilesOfTheToolsDefaults() {
  QFETCH(bool, photo);
  QFETCH(QString, mode);
  QFETCH(QString, colours);
  WindowHarness h;
  const std::filesystem::path file = h.dir() / (photo ? "photo.jpg" : "drawing.png");
  photo ? WritePhoto(file, 400, 300) : WriteDrawing(file, 400, 300);
  h.action(qPrintable(mode))->trigger();  // before any picture: converts nothing
  h.importFile(QString::fromStdString(file.string()));
  QVERIFY(h.panel());
  QVERIFY(h.action("picture_refine")->isChecked());
  QCOMPARE(h.action("dither_floyd")->isChecked(), photo);
  QCOMPARE(h.action("dither_none")->isChecked(), !photo);
  QVERIFY(h.form().refining());  // started by itself, after the one-pass picture
  QTRY_VERIFY_WITH_TIMEOUT(!h.form().refining(), kRefineTimeoutMs);
  QVERIFY(h.dialogs().errors.empty());
  QVERIFY2(h.panelText(1).endsWith(QStringLiteral(" ; refined")), qPrintable(h.panelText(1)));

  TempDir tool;
  QProcess run;
  run.start(QStringLiteral(CHROMALINE_CLI),
            {QStringLiteral("--prepare"), QStringLiteral("-o"),
             QString::fromStdString(tool.path().string()), QStringLiteral("--colors"), colours,
             QString::fromStdString(file.string())});
  QVERIFY(run.waitForFinished(60'000));
  QCOMPARE(run.exitCode(), 0);
  QVERIFY(OutputFiles(h.dir().path()) == OutputFiles(tool.path()));
}

void PreparationTest::lookSetsRefineAndMenuChoicesWinUntilTheNextLook() {
  WindowHarness h;
  const QString plain = h.writePicture("plain.png", 300);
  h.openFile(plain);  // a picture as it stands: no look, so Refine stays off
  QVERIFY(!h.action("picture_refine")->isChecked());
  h.action("picture_preparation")->trigger();
  QVERIFY(!h.action("picture_refine")->isChecked());
  h.panel()->reject();

  h.importFile(WritePicture(h, "photo.jpg", 400, 300));
  QVERIFY(h.action("picture_refine")->isChecked());
  QVERIFY(h.action("dither_floyd")->isChecked());
  // The user's own choices hold through the panel's other settings...
  h.action("picture_refine")->trigger();
  h.action("dither_atkinson")->trigger();
  Control<QSlider>(h.panel(), "prepare_contrast")->setValue(20);
  QVERIFY(!h.action("picture_refine")->isChecked());
  QVERIFY(h.action("dither_atkinson")->isChecked());
  QVERIFY(!h.form().refining());
  // ... until a look is chosen: a drawing refines without a dither, converted once at once.
  auto* look = Control<QComboBox>(h.panel(), "prepare_look");
  int runs = h.form().conversionCount();
  look->setCurrentIndex(look->findText(QStringLiteral("Drawing")));
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QVERIFY(h.action("picture_refine")->isChecked());
  QVERIFY(h.action("dither_none")->isChecked());
  QVERIFY(h.form().refining());
  // A look that changes only the conversion's choices converts too.
  Control<QComboBox>(h.panel(), "prepare_filter")
      ->setCurrentIndex(
          Control<QComboBox>(h.panel(), "prepare_filter")->findText(QStringLiteral("Lanczos 3")));
  Control<QComboBox>(h.panel(), "prepare_dither")
      ->setCurrentIndex(Control<QComboBox>(h.panel(), "prepare_dither")
                            ->findText(QStringLiteral("Floyd-Steinberg")));
  runs = h.form().conversionCount();
  look->setCurrentIndex(look->findText(QStringLiteral("Photo")));
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QVERIFY(h.action("dither_floyd")->isChecked());
  // Cancel brings back the choices made before the import, with its picture.
  h.panel()->reject();
  QVERIFY(!h.action("picture_refine")->isChecked());
  QVERIFY(h.action("dither_none")->isChecked());
  QVERIFY(!h.form().refining());
  QCOMPARE(h.labelText("Label1"), QStringLiteral("plain.png"));
}

void PreparationTest::cancelReturnsToThePictureShownBefore() {
  {
    WindowHarness h;  // no picture before: the window as it started
    const Shown start = Look(h);
    h.importFile(WritePicture(h, "photo.jpg", 400, 300));
    QVERIFY(!IsBlack(h.view("Image1")));
    h.panel()->reject();
    QVERIFY(!h.panel());
    QVERIFY(Look(h) == start);
    QVERIFY(!h.form().pictureLoaded());
    QVERIFY(!h.isEnabled("picture_preparation"));
    for (const char* menu : kSettingMenuNames) QVERIFY2(!h.isEnabled(menu), menu);
  }
  WindowHarness h;
  const QString plain = h.writePicture("plain.png", 600);
  h.openFile(plain);
  h.scrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const Shown before = Look(h);
  const Files files = OutputFiles(h.dir().path());
  h.importFile(WritePicture(h, "photo.jpg", 400, 300));
  QCOMPARE(h.scrollBox()->verticalScrollBar()->value(), 0);
  Control<QSlider>(h.panel(), "prepare_contrast")->setValue(30);
  const int runs = h.form().conversionCount();
  h.panel()->reject();
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QVERIFY(Look(h) == before);
  QVERIFY(OutputFiles(h.dir().path()) == files);
  StepDown(h);
  QCOMPARE(h.labelText("Label1"), QStringLiteral("plain.png"));
}

void PreparationTest::preparationOfThePictureInViewStartsFromItsSettings() {
  WindowHarness h;
  const QString plain = h.writePicture("plain.png", 600);
  h.openFile(plain);
  StepDown(h);
  h.action("picture_preparation")->trigger();
  ui::PreparationPanel* panel = h.panel();
  QVERIFY(panel);
  QVERIFY(panel->settings() == IdentityPrepareSettings());
  QCOMPARE(h.scrollBox()->verticalScrollBar()->value(), 2);  // the view stays where it was
  QVERIFY(OutputFiles(h.dir().path()) ==
          Expected(plain, IdentityPrepareSettings(), h.form().settings(), 1));
  // A picture made shorter than the view's start is shown from the top.
  Control<QComboBox>(panel, "prepare_fit")->setCurrentIndex(2);  // crop to 240 lines
  PrepareSettings prep = IdentityPrepareSettings();
  prep.fit = {FitKind::Crop, 240};
  QVERIFY(panel->settings() == prep);
  h.scrollBox()->verticalScrollBar()->setValue(600);
  Control<QSlider>(panel, "prepare_saturation")->setValue(150);
  prep.saturation = 150;
  QCOMPARE(h.scrollBox()->verticalScrollBar()->value(), 0);
  QVERIFY(OutputFiles(h.dir().path()) == Expected(plain, prep, h.form().settings(), 0));
  panel->accept();

  h.action("picture_preparation")->trigger();
  QVERIFY(h.panel());
  QVERIFY(h.panel()->settings() == prep);
  h.panel()->reject();  // back to the prepared picture, not to the file as it stands
  QVERIFY(OutputFiles(h.dir().path()) == Expected(plain, prep, h.form().settings(), 0));
  QVERIFY(h.dialogs().errors.empty());
}

void PreparationTest::acceptedPictureKeepsItsPixelsWithOk() {
  // Drawn in the Atari palette itself, the picture comes back index for index, so every file
  // stays; with a palette of its own colours it comes back as it is shown (several entries of one
  // Atari colour become one, which may change the files).
  const Palette atari = BuiltinPalette(kDefaultPalette);
  const PngSpec inAtariColours =
      IndexedSpec(320, 200, {atari.begin(), atari.end()},
                  [](std::uint32_t x, std::uint32_t y, int) { return (x / 7 + y / 5) % 128 * 2; });
  for (const bool atariPalette : {true, false}) {
    WindowHarness h;
    h.openFile(atariPalette ? h.writePng("atari.png", inAtariColours)
                            : h.writePicture("plain.png", 200));
    const Files before = OutputFiles(h.dir().path());
    const QImage source = h.view("src_img"), output = h.view("Image1");
    h.action("picture_preparation")->trigger();
    QVERIFY(h.panel());
    QCOMPARE(Control<QComboBox>(h.panel(), "prepare_columns")->currentText(),
             QStringLiteral("320 columns"));
    QCOMPARE(Control<QComboBox>(h.panel(), "prepare_filter")->currentText(),
             QStringLiteral("Nearest"));
    QCOMPARE(Control<QComboBox>(h.panel(), "prepare_dither")->currentText(),
             QStringLiteral("None"));
    h.panel()->accept();
    QCOMPARE(h.view("src_img"), source);
    if (atariPalette) {
      QVERIFY(OutputFiles(h.dir().path()) == before);
      QCOMPARE(h.view("Image1"), output);
    }
    QVERIFY(h.dialogs().errors.empty());
  }
}

void PreparationTest::lookIsShownAndChosenInThePanel() {
  WindowHarness h;
  h.importFile(WritePicture(h, "photo.png", 640, 400));
  ui::PreparationPanel* panel = h.panel();
  QVERIFY(panel);
  auto* look = Control<QComboBox>(panel, "prepare_look");
  QCOMPARE(look->currentText(), QStringLiteral("Auto (photo)"));
  QCOMPARE(Control<QComboBox>(panel, "prepare_filter")->currentText(), QStringLiteral("Lanczos 3"));
  QCOMPARE(Control<QComboBox>(panel, "prepare_dither")->currentText(),
           QStringLiteral("Floyd-Steinberg"));
  const int runs = h.form().conversionCount();
  look->setCurrentIndex(look->findText(QStringLiteral("Drawing")));
  QCOMPARE(Control<QComboBox>(panel, "prepare_filter")->currentText(), QStringLiteral("Nearest"));
  QCOMPARE(Control<QComboBox>(panel, "prepare_dither")->currentText(), QStringLiteral("None"));
  QCOMPARE(h.form().conversionCount(), runs + 1);
  PrepareSettings drawing;
  drawing.filter = ResampleFilter::Nearest;
  QVERIFY(panel->settings() == drawing);
  panel->reject();
}

void PreparationTest::picturesThatCannotBePreparedAreReported() {
  WindowHarness h;
  const QString plain = h.writePicture("plain.png", 300);
  h.openFile(plain);
  const Shown before = Look(h);
  std::vector<unsigned char> huge = EncodePng(IndexedSpec(2, 2, GreyPalette(2)));
  ReplaceChunkData(huge, "IHDR", {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 3, 0, 0, 0});
  WriteBytes(h.dir() / "huge.png", huge);  // 20000 x 20000
  WriteBytes(h.dir() / "drawing.svg",
             {'<', 's', 'v', 'g', ' ', 'x', 'm', 'l', 'n', 's', '=', '"', 'h', 't',
              't', 'p', ':', '/', '/', 'w', 'w', 'w', '.', 'w', '3', '.', 'o', 'r',
              'g', '/', '2', '0', '0', '0', '/', 's', 'v', 'g', '"', '/', '>'});
  WriteBytes(h.dir() / "cut.jpg", [] {
    std::vector<unsigned char> jpeg = EncodePhoto(300, 200, ".jpg");
    jpeg.resize(jpeg.size() / 2);
    return jpeg;
  }());
  for (const char* name : {"missing.jpg", "huge.png", "drawing.svg", "cut.jpg"}) {
    const QString file = QString::fromStdString((h.dir() / name).string());
    h.dialogs().errors.clear();
    h.importFile(file);
    QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
    QVERIFY2(h.dialogs().errors[0].startsWith(file + QStringLiteral(": ")),
             qPrintable(h.dialogs().errors[0]));
    QVERIFY(!h.panel());
    QVERIFY(Look(h) == before);
    QVERIFY(h.form().pictureLoaded());
  }
  QCOMPARE(h.form().conversionCount(), 1);
  StepDown(h);
  QCOMPARE(h.labelText("Label1"), QStringLiteral("plain.png"));
}

void PreparationTest::droppedPictureTheLoaderRefusesGoesThroughThePanel() {
  WindowHarness h;
  const QString jpeg = WritePicture(h, "photo.jpg", 400, 300);
  QVERIFY(DragAndDrop(h.form(), {QUrl::fromLocalFile(jpeg)}, true));
  QTRY_VERIFY(h.panel());
  QCOMPARE(h.form().conversionCount(), 1);
  QCOMPARE(h.labelText("Label1"), QStringLiteral("photo.jpg"));
  PrepareSettings photo;  // the look of a photo
  photo.dither = DitherKind::FloydSteinberg;
  QVERIFY(OutputFiles(h.dir().path()) == Expected(jpeg, photo, h.form().settings(), 0));
  QCOMPARE(h.dialogs().openCount, 0);

  // One the loader takes opens as File opens it, and ends the panel.
  QVERIFY(DragAndDrop(h.form(), {QUrl::fromLocalFile(h.writePicture("plain.png", 300))}, true));
  QTRY_COMPARE(h.form().conversionCount(), 2);
  QVERIFY(!h.panel());
  QCOMPARE(h.labelText("Label1"), QStringLiteral("plain.png"));
  StepDown(h);
  QCOMPARE(h.labelText("Label1"), QStringLiteral("plain.png"));
  QVERIFY(h.dialogs().errors.empty());
  QVERIFY(h.dialogs().warnings.empty());
}

int RunPreparationTests(int argc, char** argv) {
  PreparationTest test;
  return QTest::qExec(&test, argc, argv);
}

// File refuses an RGB PNG: the labels and status panels describe it, not the picture shown
// before, and the window offers to import it; a file the preparation cannot read either is
// offered nothing.
void PreparationTest::refusedPictureIsDescribedAndOfferedForImport() {
  WindowHarness h;
  h.openFile(h.writePicture("first.png", 240));
  QVERIFY(h.form().pictureLoaded());
  const QString rgb = WritePicture(h, "logo.png", 640, 400);
  h.openFile(rgb);
  QCOMPARE(h.dialogs().warnings.size(), std::size_t{1});
  QCOMPARE(h.dialogs().warnings[0].text, QStringLiteral("PNG file supported: 320 x 1600 x 8 bpp"));
  const QStringList refused{QStringLiteral("logo.png"), QStringLiteral("Output"),
                            QStringLiteral("logo.png is 640 x 400, RGB, 8 bits a channel"),
                            QString(), QString()};
  QCOMPARE(Look(h).texts, refused);
  QVERIFY(IsBlack(h.view("src_img")) && IsBlack(h.view("Image1")));
  QCOMPARE(h.dialogs().importQuestions.size(), std::size_t{1});
  QCOMPARE(h.dialogs().importQuestions[0],
           refused[2] + QStringLiteral("\n\nImport it through the preparation "
                                       "(Picture > Import picture...)?"));
  QVERIFY(!h.panel());
  QVERIFY(!h.form().pictureLoaded());

  // Yes: the picture is imported as "Import picture..." imports it.
  h.dialogs().importAnswer = true;
  h.openFile(rgb);
  QVERIFY(h.panel());
  QVERIFY(h.form().pictureLoaded());
  QCOMPARE(h.labelText("Label1"), QStringLiteral("logo.png"));

  const std::filesystem::path text = h.dir() / "notes.png";
  WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
  h.openFile(QString::fromStdString(text.string()));
  QCOMPARE(h.dialogs().importQuestions.size(), std::size_t{2});
  QCOMPARE(h.panelText(0), QStringLiteral("notes.png is not a picture this program reads"));
}

// Return in the lines or the colour field applies the value; only OK and Cancel end the panel.
void PreparationTest::returnInAFieldAppliesItWithoutClosingThePanel() {
  WindowHarness h;
  h.importFile(WritePicture(h, "photo.jpg", 640, 400));
  ui::PreparationPanel* panel = h.panel();
  QVERIFY(panel);
  auto* fit = Control<QComboBox>(panel, "prepare_fit");
  fit->setCurrentIndex(fit->findText(QStringLiteral("Crop to a height")));
  auto* lines = Control<QSpinBox>(panel, "prepare_fit_lines");
  lines->selectAll();
  QTest::keyClicks(lines, QStringLiteral("120"));
  QTest::keyClick(lines, Qt::Key_Return);
  QVERIFY(h.panel() && h.panel()->isVisible());
  QCOMPARE(panel->settings().fit, (FitSetting{FitKind::Crop, 120}));

  auto* background = Control<QLineEdit>(panel, "prepare_background");
  background->selectAll();
  QTest::keyClicks(background, QStringLiteral("FF0000"));
  QTest::keyClick(background, Qt::Key_Return);
  QVERIFY(h.panel() && h.panel()->isVisible());
  QCOMPARE(panel->settings().background, MakeColor(0xFF, 0, 0));
  // Return on the panel itself applies too, and closes nothing.
  QTest::keyClick(panel, Qt::Key_Enter);
  QVERIFY(h.panel() && h.panel()->isVisible());
}

// The scroll range follows the prepared height as the panel changes it, and Cancel brings back
// the range of the picture shown before.
void PreparationTest::preparedHeightSetsTheScrollRange() {
  WindowHarness h;
  h.form().show();  // the scroll range counts the shown view's height
  QVERIFY(QTest::qWaitForWindowExposed(&h.form()));
  h.openFile(h.writePicture("plain.png", 1000));
  QScrollBar* bar = h.scrollBox()->verticalScrollBar();
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(bar->value(), 2 * 760);
  h.importFile(WritePicture(h, "photo.jpg", 640, 1400));
  ui::PreparationPanel* panel = h.panel();
  QVERIFY(panel);
  auto* fit = Control<QComboBox>(panel, "prepare_fit");
  fit->setCurrentIndex(fit->findText(QStringLiteral("Crop to a height")));
  auto* lines = Control<QSpinBox>(panel, "prepare_fit_lines");
  struct Step {
    int lines, maximum, value;
  };
  // From the bottom of 600 lines, a crop to 300 keeps the view in the last window.
  constexpr Step kSteps[] = {{600, 720, 720}, {300, 120, 120}, {120, 0, 0}, {500, 520, 0}};
  for (const Step& step : kSteps) {
    lines->setValue(step.lines);
    QCOMPARE(bar->maximum(), step.maximum);
    if (step.lines == 600) bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(bar->value(), step.value);
    QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = %1").arg(step.value / 2));
    QVERIFY(!IsBlack(h.view("Image1")));
  }
  panel->reject();
  QCOMPARE(bar->maximum(), 2 * 760);
  QCOMPARE(bar->value(), 2 * 760);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 760"));
}

// No change sits in the middle of every tone slider; Reset brings all four back to it at once.
void PreparationTest::toneControlsStartInTheMiddleAndReset() {
  WindowHarness h;
  h.importFile(WritePicture(h, "photo.jpg", 640, 400));
  ui::PreparationPanel* panel = h.panel();
  QVERIFY(panel);
  for (const char* name :
       {"prepare_brightness", "prepare_contrast", "prepare_saturation", "prepare_gamma"}) {
    const QSlider* slider = Control<QSlider>(panel, name);
    QCOMPARE(slider->value() - slider->minimum(), slider->maximum() - slider->value());
  }
  Control<QSlider>(panel, "prepare_brightness")->setValue(40);
  Control<QSlider>(panel, "prepare_gamma")->setValue(50);
  QCOMPARE(panel->settings().gamma, 2.24);  // 5 to the power of one half, in hundredths
  const int runs = h.form().conversionCount();
  Control<QPushButton>(panel, "prepare_reset_tone")->click();
  PrepareSettings photo;  // the photo look's, with the tone reset
  photo.dither = DitherKind::FloydSteinberg;
  QCOMPARE(panel->settings(), photo);
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QCOMPARE(Control<QLabel>(panel, "prepare_gamma_value")->text(), QStringLiteral("1.00"));
}

// A control that counts for nothing under the other choices shows no number.
void PreparationTest::greyedOutControlsShowNoValue() {
  WindowHarness h;
  h.importFile(WritePicture(h, "photo.jpg", 640, 400));
  ui::PreparationPanel* panel = h.panel();
  QVERIFY(panel);
  auto* lines = Control<QSpinBox>(panel, "prepare_fit_lines");
  auto* strength = Control<QLabel>(panel, "prepare_dither_strength_value");
  QVERIFY(!lines->isEnabled());  // fitted to the width
  QCOMPARE(lines->text(), QString());
  QCOMPARE(strength->text(), QStringLiteral("100 %"));
  auto* fit = Control<QComboBox>(panel, "prepare_fit");
  fit->setCurrentIndex(fit->findText(QStringLiteral("Crop to a height")));
  QVERIFY(lines->isEnabled());
  QCOMPARE(lines->text(), QStringLiteral("240 lines"));
  Control<QComboBox>(panel, "prepare_dither")->setCurrentIndex(0);  // none
  QCOMPARE(strength->text(), QString());
  fit->setCurrentIndex(fit->findText(QStringLiteral("Fit to 320 wide")));
  QCOMPARE(lines->text(), QString());
}

// The panel goes beside the window; where the screen has no room for it there (this test's
// screen is narrower than the window), it covers the source view, never the menus, the output
// view the panel changes or the scroll bar, and stays on the screen.
void PreparationTest::panelLeavesTheOutputViewInSight() {
  WindowHarness h;
  h.form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.form()));
  h.importFile(WritePicture(h, "photo.jpg", 640, 400));
  ui::PreparationPanel* panel = h.panel();
  QVERIFY(panel);
  const QRect screen = h.form().screen()->availableGeometry();
  const QRect place = panel->frameGeometry();
  QVERIFY(screen.contains(place));
  const auto onScreen = [&screen](const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) & screen;
  };
  const QRect output = onScreen(h.form().findChild<QWidget*>(QStringLiteral("Image1"))) &
                       onScreen(h.scrollBox()->viewport());
  QVERIFY(!output.isEmpty());
  QVERIFY(!place.intersects(output));
  QVERIFY(!place.intersects(onScreen(h.scrollBox()->verticalScrollBar())));
  QVERIFY(!place.intersects(onScreen(h.form().menuBar())));
}

}  // namespace chromaline::test

#include "preparation_test.moc"
