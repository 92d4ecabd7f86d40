// The File command, refused pictures, read and write errors and the palette export, as the
// window shows them.

#include <QFileInfo>
#include <QScrollBar>
#include <QtTest>
#include <cstring>
#include <filesystem>
#include <string>

#include "output/target_file.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

namespace {

const char* const kOutputFiles[] = {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"};

bool AnyOutputFile(const WindowHarness& h) {
  for (const char* name : kOutputFiles) {
    if (h.fileExists(name)) return true;
  }
  return false;
}

bool RowsEqual(const QImage& a, const QImage& b, int from, int to) {
  for (int y = from; y < to; ++y) {
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), 320 * 3) != 0) return false;
  }
  return true;
}

std::vector<std::string> Lines(const std::vector<unsigned char>& bytes) {
  std::vector<std::string> lines;
  std::string text(bytes.begin(), bytes.end());
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

class ConversionTest : public QObject {
  Q_OBJECT

 private slots:
  void fileConvertsTheChosenPicture();
  void sourcePanelShowsThePicturesStatistics();
  void fileLeavesOffsetDisabledWith65816();
  void cancelDisablesMenusAndConvertsNothing();
  void refusedPictureWarnsAndLaterCommandsConvertNothing_data();
  void refusedPictureWarnsAndLaterCommandsConvertNothing();
  void readErrorIsReportedAndWindowStaysUsable();
  void undecodablePictureIsReported();
  void outputErrorIsReportedAndWindowStaysUsable();
  void paletteSaveWritesTheCurrentPalette();
  void paletteSaveErrorIsReported();
};

void ConversionTest::fileConvertsTheChosenPicture() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 300));
  QCOMPARE(h.dialogs().openCount, 1);
  QVERIFY(h.dialogs().warnings.empty());
  QVERIFY(h.dialogs().errors.empty());
  QVERIFY(h.form().pictureLoaded());
  QCOMPARE(h.form().conversionCount(), 1);
  for (const char* menu : kSettingMenuNames) QVERIFY2(h.isEnabled(menu), menu);
  QCOMPARE(h.labelText("Label1"), QStringLiteral("photo.png"));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
  QCOMPARE(ReadFileBytes(h.dir() / "output.mic").size(), std::size_t{240 * 40});
  QCOMPARE(ReadFileBytes(h.dir() / "output.mch").size(), kTargetFileSize);
  QVERIFY(h.fileExists("output.rcl"));
  QVERIFY(h.fileExists("output_diff.bmp"));

  // The source view was taken at load; the output view shows the converted window (rows 0 to
  // 239) over the same preview, so the rows after the window match the source view.
  const QImage& source = h.view("src_img");
  const QImage& output = h.view("Image1");
  QVERIFY(!IsBlack(source));
  QVERIFY(IsBlack(source, 300));
  QVERIFY(IsBlack(output, 300));
  QVERIFY(RowsEqual(source, output, 240, 300));
  QVERIFY(!RowsEqual(source, output, 0, 240));
}

void ConversionTest::sourcePanelShowsThePicturesStatistics() {
  WindowHarness h;
  // Sixteen greys repeating along x: the 2x1 grouping keeps the eight even indices, all
  // equally often, so index 0 is the background.
  h.openFile(h.writePng("greys.png", IndexedSpec(320, 20, GreyPalette(16),
                                                 [](auto x, auto, int) { return x % 16; })));
  QCOMPARE(h.panelText(0),
           QStringLiteral("Colors: 8 ; Background idx-0 ($D01A registry change blocked) ; "
                          "Remap to 'TWR' palette (YUV)"));
  h.action("gr10")->trigger();  // 4x1: four indices remain
  QVERIFY2(h.panelText(0).startsWith(QStringLiteral("Colors: 4 ; Background idx-0 ")),
           qPrintable(h.panelText(0)));
}

void ConversionTest::fileLeavesOffsetDisabledWith65816() {
  WindowHarness h;
  h.action("cpu65816")->trigger();
  h.openFile(h.writePicture("photo.png", 50));
  for (const char* menu : {"Mode1", "Palette1", "CPU1", "Background1", "Raster1"}) {
    QVERIFY2(h.isEnabled(menu), menu);
  }
  QVERIFY(!h.isEnabled("Offset1"));
  h.action("cpu6502")->trigger();
  QVERIFY(h.isEnabled("Offset1"));
}

void ConversionTest::cancelDisablesMenusAndConvertsNothing() {
  WindowHarness h;
  h.openFile(std::nullopt);
  QCOMPARE(h.dialogs().openCount, 1);
  for (const char* menu : kSettingMenuNames) QVERIFY2(!h.isEnabled(menu), menu);
  QCOMPARE(h.labelText("Label1"), QStringLiteral("Input"));
  QVERIFY(!AnyOutputFile(h));

  // After a loaded picture: cancelling blackens both views and forgets the picture.
  h.openFile(h.writePicture("photo.png", 100));
  for (const char* name : kOutputFiles) std::filesystem::remove(h.dir() / name);
  const int runs = h.form().conversionCount();
  h.openFile(std::nullopt);
  QVERIFY(!h.form().pictureLoaded());
  for (const char* menu : kSettingMenuNames) QVERIFY2(!h.isEnabled(menu), menu);
  QVERIFY(IsBlack(h.view("src_img")));
  QVERIFY(IsBlack(h.view("Image1")));
  QCOMPARE(h.labelText("Label1"), QStringLiteral("photo.png"));
  h.action("pal_real")->trigger();
  h.scrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(h.form().conversionCount(), runs);
  QVERIFY(!AnyOutputFile(h));
}

void ConversionTest::refusedPictureWarnsAndLaterCommandsConvertNothing_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("text");
  const QString size = QStringLiteral("PNG file supported: 320 x 1600 x 8 bpp");
  QTest::newRow("text file") << 0 << QStringLiteral("This is not PNG file");
  QTest::newRow("4-bit indexed") << 1 << size;
  QTest::newRow("24-bit RGB") << 2 << size;
  QTest::newRow("319 wide") << 3 << size;
  QTest::newRow("321 wide") << 4 << size;
  QTest::newRow("1601 high") << 5 << size;
}

void ConversionTest::refusedPictureWarnsAndLaterCommandsConvertNothing() {
  QFETCH(int, kind);
  QFETCH(QString, text);
  WindowHarness h;
  const auto grey = [](auto x, auto, int) { return x % 16; };
  QString file;
  switch (kind) {
    case 0:
      WriteBytes(h.dir() / "notes.png", {'h', 'e', 'l', 'l', 'o', '\n'});
      file = QString::fromStdString((h.dir() / "notes.png").string());
      break;
    case 1: {
      PngSpec spec = IndexedSpec(320, 10, GreyPalette(16), grey);
      spec.bitDepth = 4;
      file = h.writePng("four.png", spec);
      break;
    }
    case 2: {
      PngSpec spec = IndexedSpec(320, 10, {}, grey);
      spec.colorType = 2;
      file = h.writePng("rgb.png", spec);
      break;
    }
    case 3:
      file = h.writePng("narrow.png", IndexedSpec(319, 10, GreyPalette(16), grey));
      break;
    case 4:
      file = h.writePng("wide.png", IndexedSpec(321, 10, GreyPalette(16), grey));
      break;
    default:
      file = h.writePng("tall.png", IndexedSpec(320, 1601, GreyPalette(16), grey));
      break;
  }
  h.openFile(file);
  QCOMPARE(h.dialogs().warnings.size(), std::size_t{1});
  QCOMPARE(h.dialogs().warnings[0].text, text);
  QCOMPARE(h.dialogs().warnings[0].caption, QStringLiteral("PNG"));
  QVERIFY(h.dialogs().errors.empty());
  QVERIFY(!h.form().pictureLoaded());
  for (const char* menu : kSettingMenuNames) QVERIFY2(h.isEnabled(menu), menu);
  QVERIFY(IsBlack(h.view("src_img")));
  QVERIFY(IsBlack(h.view("Image1")));
  // The labels name the refused picture, not one shown before (here none).
  QCOMPARE(h.labelText("Label1"), QFileInfo(file).fileName());
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output"));

  const int runs = h.form().conversionCount();
  h.action("pal_brennet")->trigger();
  h.action("gr10")->trigger();
  h.action("bkg_const")->trigger();
  h.scrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(h.form().conversionCount(), runs);
  QCOMPARE(h.dialogs().warnings.size(), std::size_t{1});
  QVERIFY(!AnyOutputFile(h));
}

void ConversionTest::readErrorIsReportedAndWindowStaysUsable() {
  WindowHarness h;
  const QString file = h.writePicture("photo.png", 100);
  h.openFile(file);
  std::filesystem::remove(h.dir() / "photo.png");
  h.action("pal_real")->trigger();
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QVERIFY2(h.dialogs().errors[0].contains(QStringLiteral("photo.png")),
           qPrintable(h.dialogs().errors[0]));
  QVERIFY(h.form().pictureLoaded());  // the next command tries the same file again
  for (const char* menu : kSettingMenuNames) QVERIFY2(h.isEnabled(menu), menu);

  h.writePicture("photo.png", 100);
  std::filesystem::remove(h.dir() / "output.mic");
  h.action("difCIE")->trigger();
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QVERIFY(h.fileExists("output.mic"));
  QVERIFY(h.panelText(0).endsWith(QStringLiteral("(CIE76)")));
}

void ConversionTest::undecodablePictureIsReported() {
  WindowHarness h;
  std::vector<std::uint8_t> png = EncodePng(PhotoLikeSpec(20));
  DamageChunkData(png, "IDAT");
  WriteBytes(h.dir() / "damaged.png", png);
  h.openFile(QString::fromStdString((h.dir() / "damaged.png").string()));
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QVERIFY2(h.dialogs().errors[0].contains(QStringLiteral("damaged.png")),
           qPrintable(h.dialogs().errors[0]));
  QVERIFY(h.dialogs().warnings.empty());
  QVERIFY(!AnyOutputFile(h));

  h.openFile(h.writePicture("photo.png", 20));
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QCOMPARE(h.labelText("Label1"), QStringLiteral("photo.png"));
  QVERIFY(h.fileExists("output.mch"));
}

void ConversionTest::outputErrorIsReportedAndWindowStaysUsable() {
  WindowHarness h;
  // A directory in the way of output.rcl cannot be replaced by a file, not even by root.
  std::filesystem::create_directory(h.dir() / "output.rcl");
  h.openFile(h.writePicture("photo.png", 100));
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QVERIFY2(h.dialogs().errors[0].contains(QStringLiteral("output.rcl")),
           qPrintable(h.dialogs().errors[0]));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output"));
  QVERIFY(IsBlack(h.view("Image1")));

  std::filesystem::remove(h.dir() / "output.rcl");
  h.action("gr9")->trigger();
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
  QVERIFY(!IsBlack(h.view("Image1")));
}

void ConversionTest::paletteSaveWritesTheCurrentPalette() {
  WindowHarness h;
  h.action("pal_save")->trigger();
  std::vector<std::string> lines = Lines(ReadFileBytes(h.dir() / "atari.pal"));
  QCOMPARE(lines.size(), std::size_t{259});
  QCOMPARE(lines[0], std::string("JASC-PAL"));
  QCOMPARE(lines[3], std::string("0 0 0"));
  QCOMPARE(lines[4], std::string("73 73 73"));
  QCOMPARE(h.form().conversionCount(), 0);
  QVERIFY(!h.fileExists("output.mic"));

  h.action("pal_brennet")->trigger();  // no picture needed: the export follows the palette
  h.action("pal_save")->trigger();
  lines = Lines(ReadFileBytes(h.dir() / "atari.pal"));
  QCOMPARE(lines[3], std::string("45 45 45"));
  QVERIFY(h.dialogs().errors.empty());
}

void ConversionTest::paletteSaveErrorIsReported() {
  WindowHarness h;
  std::filesystem::create_directory(h.dir() / "atari.pal");
  h.action("pal_save")->trigger();
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QVERIFY2(h.dialogs().errors[0].contains(QStringLiteral("atari.pal")),
           qPrintable(h.dialogs().errors[0]));
}

int RunConversionTests(int argc, char** argv) {
  ConversionTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "conversion_test.moc"
