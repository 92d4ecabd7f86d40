// "Palette file...": a palette read from a file becomes the palette in use in place of the
// built-in ones, and a file that cannot be used changes nothing.

#include <QtTest>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/commands.h"
#include "output/palette_export.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

// Drives a whole window through its palette menu, then checks the settings, the checked items, the
// panel text, the views and the number of conversions. The helpers build palettes in memory, write
// them as raw or GIMP files into the harness folder and answer the palette dialog with the path.
// That answer has to be queued before the menu item is triggered, and states and counts to compare
// with are taken before the action under test. Conversion counts are compared exactly, so an extra
// run fails just as a missing one does.
class PaletteFileTest : public QObject {
  Q_OBJECT

 private slots:
  void fileBecomesThePaletteInUse();
  void unusableFileChangesNothing();
  void builtInItemLeavesTheFilePalette();
};

namespace {

using Bytes = std::vector<std::uint8_t>;

// A palette unlike every built-in one, `shift` telling two such palettes apart.
Palette OwnPalette(int shift = 0) {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    // The casts wrap modulo 256: entry 100 with shift 0 is red 100, green 155 and blue 700 - 512 =
    // 188. Green falls by one at each step, so no two entries are equal; a shift changes red
    // alone.
    p[i] = MakeColor(std::uint8_t(i + shift), std::uint8_t(255 - i), std::uint8_t(i * 7));
  }
  return p;
}

// Three bytes a colour and no header, so a full palette takes 256 * 3 = 768 bytes. `colours` must
// not exceed the palette's 256 entries.
Bytes Raw(const Palette& p, std::size_t colours = 256) {
  Bytes bytes;
  for (std::size_t i = 0; i < colours; ++i) {
    bytes.insert(bytes.end(), {RedOf(p[i]), GreenOf(p[i]), BlueOf(p[i])});
  }
  return bytes;
}

// One text row of red, green and blue per colour follows the header; a count below 256 gives a
// file that differs from a full one only in its missing last rows.
Bytes Gimp(const Palette& p, int colours) {
  std::string text = "GIMP Palette\nName: Monitor\n#\n";
  for (int i = 0; i < colours; ++i) {
    text += std::to_string(RedOf(p[i])) + " " + std::to_string(GreenOf(p[i])) + " " +
            std::to_string(BlueOf(p[i])) + "\n";
  }
  return {text.begin(), text.end()};
}

// Returns the full path, not the name, since the result serves as the dialog's answer in
// ChoosePalette.
QString Write(const WindowHarness& h, const std::string& name, const Bytes& bytes) {
  WriteBytes(h.dir() / name, bytes);
  return QString::fromStdString((h.dir() / name).string());
}

// Picks `file` in the palette dialog of "Palette file..." (cancels when empty).
void ChoosePalette(WindowHarness& h, const QString& file) {
  // trigger() runs the item's handler before it returns, so the answer has to be waiting already.
  h.dialogs().paletteAnswers.push_back(file);
  h.action("pal_file")->trigger();
}

// Ids come in the order of the command table. An empty list means that no item of the palette
// group is checked, which is the state expected under a file palette.
QStringList CheckedPaletteItems(const WindowHarness& h) {
  QStringList checked;
  for (const app::Command& spec : app::kCommands) {
    const std::string name(spec.id);
    if (spec.group == app::kPaletteGroup && h.action(name.c_str())->isChecked()) {
      checked << QString::fromStdString(name);
    }
  }
  return checked;
}

// True when every pixel of the source view is an even entry of `palette`.
bool ShowsOnly(const QImage& view, const Palette& palette) {
  // Entries 0, 2, 4 and so on go in, so a colour found only at an odd index fails the check. qRgb
  // sets alpha to 255 and the comparison includes it; an image without pixels passes.
  std::set<QRgb> colours;
  for (std::size_t i = 0; i < palette.size(); i += 2) {
    colours.insert(qRgb(RedOf(palette[i]), GreenOf(palette[i]), BlueOf(palette[i])));
  }
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      if (!colours.count(view.pixel(x, y))) return false;
    }
  }
  return true;
}

// Callers match this with endsWith, which leaves open what the panel says before it.
QString SourcePanelEnd(const QString& paletteName) {
  return QStringLiteral("Remap to '%1' palette (YUV)").arg(paletteName);
}

}  // namespace

void PaletteFileTest::fileBecomesThePaletteInUse() {
  const Palette own = OwnPalette();
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The kind is told by the content; a file may even carry a built-in palette's name.
  const Case cases[] = {
      {"monitor.act", Raw(own)},
      {"emulator.gpl", Gimp(own, 256)},
      {"Real", Raw(own)},
  };
  for (const Case& c : cases) {
    // A new window for each case, so that the palette chosen in one cannot satisfy the checks of
    // the next.
    WindowHarness h;
    h.openFile(h.writePicture("photo.png", 300));
    QVERIFY(h.isEnabled("Palette1") && h.isEnabled("pal_file"));
    const int runs = h.form().conversionCount();
    ChoosePalette(h, Write(h, c.name, c.bytes));

    QVERIFY2(h.dialogs().errors.empty(), c.name);
    QCOMPARE(h.form().conversionCount(), runs + 1);
    QVERIFY2(h.form().settings().CurrentPalette == own, c.name);
    // The palette is named after the file, extension included and folder left out.
    QCOMPARE(h.form().settings().PaletteName, std::string(c.name));
    QVERIFY2(CheckedPaletteItems(h).isEmpty(), qPrintable(CheckedPaletteItems(h).join(' ')));
    QVERIFY2(h.panelText(0).endsWith(SourcePanelEnd(QString::fromLatin1(c.name))),
             qPrintable(h.panelText(0)));
    QVERIFY(ShowsOnly(h.view("src_img").copy(0, 0, 320, 300), own));

    // "Save" writes the palette in use.
    h.action("pal_save")->trigger();
    // The expected text is made from `own` directly, so the files match only if the export uses
    // the palette that was read.
    const std::string text = PaletteExportText(own);
    QVERIFY(ReadFileBytes(h.dir() / "atari.pal") == Bytes(text.begin(), text.end()));
  }
}

void PaletteFileTest::unusableFileChangesNothing() {
  struct Case {
    const char* what;
    const char* name;
    Bytes bytes;               // no file is written when empty
    const char* problemStart;  // empty: no report
  };
  // 767 bytes is 3 * 256 - 1, the nearest miss for a raw palette, as 255 rows is for a GIMP one.
  const Case cases[] = {
      {"missing", "missing.act", {}, "cannot"},
      {"one byte short", "short.act", Bytes(767, 0x40), ""},
      {"255 colours", "few.gpl", Gimp(OwnPalette(), 255), "holds 255 colours"},
      {"cancelled", "", {}, nullptr},
  };
  for (const bool ownInUse : {false, true}) {
    for (const Case& c : cases) {
      WindowHarness h;
      h.openFile(h.writePicture("photo.png", 300));
      // Both starting points differ from the default palette, so falling back to it would show.
      // Shift 1 also sets the palette in use apart from the one in few.gpl: entry 0 has red 1 here
      // and red 0 there.
      if (ownInUse)
        ChoosePalette(h, Write(h, "mine.act", Raw(OwnPalette(1))));
      else
        h.action("pal_real")->trigger();
      const Settings before = h.form().settings();
      const QStringList checked = CheckedPaletteItems(h);
      const QStringList panels = {h.panelText(0), h.panelText(1)};
      const int runs = h.form().conversionCount();
      QString file;
      // The cancelled case leaves `file` empty, and the missing one gets a path at which nothing
      // is written.
      if (*c.name) {
        file = QString::fromStdString((h.dir() / c.name).string());
        if (!c.bytes.empty()) Write(h, c.name, c.bytes);
      }
      ChoosePalette(h, file);

      const QString what = QString::fromLatin1(c.what);
      QVERIFY2(h.form().settings() == before, qPrintable(what));
      QCOMPARE(CheckedPaletteItems(h), checked);
      QCOMPARE(QStringList({h.panelText(0), h.panelText(1)}), panels);
      QCOMPARE(h.form().conversionCount(), runs);
      // A null problemStart marks the case that must stay silent; any other value demands exactly
      // one error.
      if (!c.problemStart) {
        QVERIFY2(h.dialogs().errors.empty(), qPrintable(what));
        continue;
      }
      QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
      const QString error = h.dialogs().errors[0];
      QVERIFY2(error.startsWith(file + QStringLiteral(": ") + QString::fromLatin1(c.problemStart)),
               qPrintable(error));
      // An empty problemStart matches any text, so the length proves that a reason follows the
      // path and the two characters of ": ".
      QVERIFY2(error.size() > file.size() + 2, qPrintable(error));
    }
  }
}

void PaletteFileTest::builtInItemLeavesTheFilePalette() {
  WindowHarness h;
  // A subfolder of its own lets the folder check at the end tell the palette's folder from the
  // window's.
  std::filesystem::create_directories(h.dir() / "palettes");
  h.openFile(h.writePicture("photo.png", 300));
  ChoosePalette(h, Write(h, "palettes/mine.act", Raw(OwnPalette())));
  const int runs = h.form().conversionCount();

  // The item that was checked before the file came checks again.
  h.action("pal_twr")->trigger();
  QCOMPARE(CheckedPaletteItems(h), QStringList{QStringLiteral("pal_twr")});
  // Comparing whole settings also covers the palette's name, so nothing of the file palette may be
  // left in them.
  QVERIFY(h.form().settings() == Settings{});
  QVERIFY2(h.panelText(0).endsWith(SourcePanelEnd(QStringLiteral("TWR"))),
           qPrintable(h.panelText(0)));
  QCOMPARE(h.form().conversionCount(), runs + 1);

  ChoosePalette(h, Write(h, "palettes/other.gpl", Gimp(OwnPalette(2), 256)));
  QVERIFY(CheckedPaletteItems(h).isEmpty());
  QCOMPARE(h.form().settings().PaletteName, std::string("other.gpl"));
  h.action("pal_kestrix")->trigger();
  QCOMPARE(CheckedPaletteItems(h), QStringList{QStringLiteral("pal_kestrix")});
  Settings kestrix;
  SelectPalette(kestrix, 7);
  QVERIFY(h.form().settings() == kestrix);
  // One run each for pal_twr, other.gpl and pal_kestrix.
  QCOMPARE(h.form().conversionCount(), runs + 3);
  QVERIFY(ShowsOnly(h.view("src_img").copy(0, 0, 320, 300), BuiltinPalette(7)));

  // The dialog starts where the program started, then in the last palette's folder.
  const std::vector<QString> folders = {QString(),
                                        QString::fromStdString((h.dir() / "palettes").string())};
  QCOMPARE(h.dialogs().paletteFolders, folders);
}

int RunPaletteFileTests(int argc, char** argv) {
  PaletteFileTest test;
  // qExec returns the number of failed tests, so 0 means success.
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "palette_file_test.moc"
