// Every setting command: what it changes in the settings, which other commands and menus it
// checks, unchecks, enables or disables, its warnings, and that it converts once.

#include "app/commands.h"

#include <QRegularExpression>
#include <QtTest>
#include <vector>

#include "app/parameters.h"
#include "output/target_file.h"
#include "report/status_texts.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

namespace {

const QString kGedPlusText =
    QStringLiteral("Tilewright -> Special -> Options -> Mode -> GED+ -> Disable badlines");
const QString kReloadText = QStringLiteral("Enable solid background color first");
const QString kReloadCaption = QStringLiteral("Raster: Restart all color register at next line");

using SettingsChange = void (*)(Settings&);

// `states` lists what must hold afterwards: "+a" checked, "-a" unchecked, "^a" enabled,
// "!a" disabled, for an action or a menu. `warnings` lists the captions shown, in order.
struct CommandCase {
  const char* commands;  // actions triggered in this order
  const char* states;
  const char* warnings;
  int runs;                 // conversions the commands start
  SettingsChange settings;  // the expected changes to the start settings
};

const CommandCase kCommandCases[] = {
    {"gr10", "+gr10 -gr15 -raster_reload !raster_reload", "", 1,
     [](Settings& s) { s.PixelMode = PixelModes::kNineColours; }},
    {"gr9", "+gr9 -gr15 !raster_reload", "", 1,
     [](Settings& s) { s.PixelMode = PixelModes::kSixteenColours; }},
    {"raster_reload gr9", "-raster_reload !raster_reload", "", 2,
     [](Settings& s) { s.PixelMode = PixelModes::kSixteenColours; }},
    {"raster_reload gr10 gr15", "+gr15 -raster_reload ^raster_reload", "", 3, [](Settings&) {}},
    {"gr10 gedm pgr", "+pgr !raster_reload", "", 3,
     [](Settings& s) { s.PixelMode = PixelModes::kNineColours, s.TargetMode = kPgr; }},
    {"raster_reload gedp gedp", "+gedp -gedm -raster_reload !raster_reload", "GED+ GED+", 3,
     [](Settings& s) { s.TargetMode = kGedPlus; }},
    {"gedp gr15", "+gedp +gr15 -raster_reload ^raster_reload", "GED+", 2,
     [](Settings& s) { s.TargetMode = kGedPlus; }},
    {"gedp gedm", "+gedm ^raster_reload", "GED+", 2, [](Settings&) {}},
    {"gedp dli", "+dli ^raster_reload", "GED+", 2,
     [](Settings& s) { s.TargetMode = kDli, s.dliKeepsGedPlusShift = true; }},
    {"bkg_const raster_predication cpu65816 dli",
     "+dli +cpu6502 -cpu65816 !cpu65816 +bkg_const !bkg_const -raster_predication "
     "!raster_predication !Offset1 ^raster_reload",
     "", 4, [](Settings& s) { s.TargetMode = kDli; }},
    {"gr9 dli", "+dli !raster_reload", "", 2,
     [](Settings& s) { s.PixelMode = PixelModes::kSixteenColours, s.TargetMode = kDli; }},
    {"cpu65816 dli gedm",
     "+gedm +cpu6502 -cpu65816 ^cpu65816 ^bkg_const ^raster_predication ^Offset1", "", 3,
     [](Settings&) {}},
    {"cpu65816 pgr", "+pgr +cpu65816 -cpu6502 ^cpu65816 ^Offset1", "", 2,
     [](Settings& s) { s.Cpu = Cpus::k65816, s.TargetMode = kPgr; }},
    {"tune_1m cpu65816", "+cpu65816 -cpu6502 +tune_1m !Offset1", "", 2,
     [](Settings& s) { s.Cpu = Cpus::k65816, s.TuneOffset = 2; }},
    {"cpu65816 cpu6502", "+cpu6502 -cpu65816 ^Offset1", "", 2, [](Settings&) {}},
    {"tune_0", "+tune_0 -tune_3m", "", 1, [](Settings& s) { s.TuneOffset = 3; }},
    {"tune_2p", "+tune_2p", "", 1, [](Settings& s) { s.TuneOffset = 5; }},
    {"difCIE", "+difCIE -difYUV", "", 1, [](Settings& s) { s.DistanceMode = kDistanceCie76; }},
    {"difEUC", "+difEUC", "", 1, [](Settings& s) { s.DistanceMode = kDistanceEuclid; }},
    {"pal_brennet", "+pal_brennet -pal_twr", "", 1, [](Settings& s) { SelectPalette(s, 4); }},
    {"pal_kestrix", "+pal_kestrix -pal_twr", "", 1, [](Settings& s) { SelectPalette(s, 7); }},
    {"bkg_const", "-bkg_const", "", 1, [](Settings& s) { s.bkg_const = false; }},
    {"raster_predication", "+raster_predication", "", 1,
     [](Settings& s) { s.raster_predication = true; }},
    {"automatic", "+automatic +Auto1", "", 1, [](Settings& s) { s.automatic = true; }},
    {"raster_reload", "+raster_reload", "", 1, [](Settings& s) { s.raster_reload = true; }},
    // Refused while "Solid color" is off: a warning and no run.
    {"bkg_const raster_reload", "-raster_reload -bkg_const",
     "Raster: Restart all color register at next line", 1,
     [](Settings& s) { s.bkg_const = false; }},
    // Unchecking "Solid color" converts, and that run clears "Restart at next line".
    {"raster_reload bkg_const", "-raster_reload -bkg_const", "", 2,
     [](Settings& s) { s.bkg_const = false; }},
    // Picture > Refine and Picture > Dither within registers.
    {"picture_refine", "+picture_refine", "", 1, [](Settings& s) { s.refine = true; }},
    {"picture_refine picture_refine", "-picture_refine", "", 2, [](Settings&) {}},
    {"dither_floyd", "+dither_floyd -dither_none", "", 1,
     [](Settings& s) { s.ditherRegisters = kDitherFloyd; }},
    {"dither_bayer4 dither_none", "+dither_none -dither_bayer4", "", 2, [](Settings&) {}},
};

QStringList Words(const char* text) {
  return QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts);
}

}  // namespace

class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void commandsChangeSettingsAndOtherCommands();
  void warningsCarryTheirTexts();
  void commandsWithoutPictureConvertNothing();
  void nextRunClearsReloadEvenWithoutPicture();
  void statusPanelsShowTheRunsTexts();
  void outputFilesFollowTheSettings();
  void everyRegistryValueReachesTheWindowAsASessionAppliesIt();
};

void CommandsTest::commandsChangeSettingsAndOtherCommands() {
  for (const CommandCase& c : kCommandCases) {
    WindowHarness h;
    h.openFile(h.writePicture("photo.png", 300));
    const int runsBefore = h.form().conversionCount();
    for (const QString& command : Words(c.commands)) h.action(qPrintable(command))->trigger();

    Settings expected;
    c.settings(expected);
    QVERIFY2(h.form().settings() == expected, c.commands);
    for (const QString& state : Words(c.states)) {
      const QByteArray name = state.mid(1).toLatin1();
      const bool holds = state[0] == '+'   ? h.action(name.constData())->isChecked()
                         : state[0] == '-' ? !h.action(name.constData())->isChecked()
                         : state[0] == '^' ? h.isEnabled(name.constData())
                                           : !h.isEnabled(name.constData());
      QVERIFY2(holds, qPrintable(QString::fromLatin1(c.commands) + ": " + state));
    }
    QStringList captions;
    for (const FakeDialogs::Message& m : h.dialogs().warnings) captions << m.caption;
    QCOMPARE(captions.join(' '), QString::fromLatin1(c.warnings));
    QVERIFY2(h.form().conversionCount() - runsBefore == c.runs, c.commands);
    QVERIFY2(h.dialogs().errors.empty(), c.commands);
  }
}

void CommandsTest::warningsCarryTheirTexts() {
  WindowHarness h;
  h.action("gedp")->trigger();
  h.action("bkg_const")->trigger();
  h.action("gr15")->trigger();
  h.action("raster_reload")->trigger();
  QCOMPARE(h.dialogs().warnings.size(), std::size_t{2});
  QCOMPARE(h.dialogs().warnings[0].text, kGedPlusText);
  QCOMPARE(h.dialogs().warnings[0].caption, QStringLiteral("GED+"));
  QCOMPARE(h.dialogs().warnings[1].text, kReloadText);
  QCOMPARE(h.dialogs().warnings[1].caption, kReloadCaption);
  QVERIFY(!h.action("raster_reload")->isChecked());
}

void CommandsTest::commandsWithoutPictureConvertNothing() {
  WindowHarness h;
  for (const app::Command& spec : app::kCommands) {
    if (spec.id != "pal_save") h.action(std::string(spec.id).c_str())->trigger();
  }
  QCOMPARE(h.form().conversionCount(), 0);
  QVERIFY(!h.fileExists("output.mic"));
  QVERIFY(IsBlack(h.view("Image1")));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output"));
}

void CommandsTest::nextRunClearsReloadEvenWithoutPicture() {
  WindowHarness h;
  h.action("raster_reload")->trigger();
  h.action("bkg_const")->trigger();  // converts nothing without a picture
  QVERIFY(h.action("raster_reload")->isChecked());
  QVERIFY(h.form().settings().raster_reload);
  h.action("pal_real")->trigger();
  QVERIFY(!h.action("raster_reload")->isChecked());
  QVERIFY(!h.form().settings().raster_reload);
  QCOMPARE(h.form().conversionCount(), 0);
}

void CommandsTest::statusPanelsShowTheRunsTexts() {
  struct PanelCase {
    std::vector<const char*> commands;
    QString sourceEnd;  // end of panel 0
    QString runEnd;     // end of panel 1
  };
  const PanelCase cases[] = {
      {{},
       QStringLiteral("change blocked) ; Remap to 'TWR' palette (YUV)"),
       QStringLiteral(" %) ; CPU: 6502 Classic (+0 cycle) ; Pixel: 2x1 - GRAPHICS 15 / ANTIC 14 ; "
                      "TWR GED-- bitmap mode")},
      {{"bkg_const", "pal_real", "difEUC"},
       QStringLiteral("change allowed) ; Remap to 'Real' palette (Euclid)"),
       QStringLiteral(" %) ; CPU: 6502 Classic (+0 cycle) ; Pixel: 2x1 - GRAPHICS 15 / ANTIC 14 ; "
                      "TWR GED-- bitmap mode")},
      {{"tune_1p", "cpu65816", "gr9", "pgr"},
       QStringLiteral("(YUV)"),
       // The photo's palette is not in Atari order, which the 16 shades say after the texts.
       QStringLiteral(" %) ; CPU: 65816 Rapidus ; Pixel: 4x1 - GRAPHICS 9 / ANTIC 15 + GTIA 64 ; "
                      "TWR PGR bitmap mode ; ") +
           QString::fromUtf8(kShadesOrderText.data(), qsizetype(kShadesOrderText.size()))},
      {{"tune_0", "dli"},
       QStringLiteral("(YUV)"),
       QStringLiteral(" %) ; CPU: 6502 Classic ; Pixel: 2x1 - GRAPHICS 15 / ANTIC 14 ; TWR DLI "
                      "chars mode")},
      {{"tune_2m", "gedp"},
       QStringLiteral("(YUV)"),
       QStringLiteral(" %) ; CPU: 6502 Classic (+1 cycle) ; Pixel: 2x1 - GRAPHICS 12 / ANTIC 4 ; "
                      "TWR GED+ chars mode")},
  };
  for (const PanelCase& c : cases) {
    WindowHarness h;
    h.openFile(h.writePicture("photo.png", 300));
    for (const char* command : c.commands) h.action(command)->trigger();
    QVERIFY2(h.panelText(0).startsWith(QStringLiteral("Colors: ")), qPrintable(h.panelText(0)));
    QVERIFY2(h.panelText(0).endsWith(c.sourceEnd), qPrintable(h.panelText(0)));
    // The specified text and its notes alone; the window's mean colour difference apart.
    const QString panel = h.panelText(1);
    QVERIFY2(panel.startsWith(QStringLiteral("Colors: ")), qPrintable(panel));
    QVERIFY2(panel.endsWith(c.runEnd), qPrintable(panel));
    const QString figure = h.labelText("colour_difference");
    QVERIFY2(QRegularExpression(QStringLiteral("^Mean colour difference: [0-9]+\\.[0-9]{2} "
                                               "\\((YUV|CIE76|Euclid)\\)$"))
                 .match(figure)
                 .hasMatch(),
             qPrintable(figure));
  }
}

void CommandsTest::outputFilesFollowTheSettings() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 300));
  std::filesystem::remove(h.dir() / "output.rcl");
  h.action("tune_1m")->trigger();
  h.action("cpu65816")->trigger();
  h.action("gr10")->trigger();
  // Header: reload, offset, more than 4 colours, solid colour, 6502.
  const std::vector<unsigned char> rcl = ReadFileBytes(h.dir() / "output.rcl");
  QVERIFY(rcl.size() > 5);
  QCOMPARE(std::vector<unsigned char>(rcl.begin(), rcl.begin() + 5),
           (std::vector<unsigned char>{0, 2, 1, 1, 0}));
  QCOMPARE(ReadFileBytes(h.dir() / "output.mch").size(), kTargetFileSize);
}

// The action that applies entry `value` of `p` (none for a value without one): a command of the
// setting menus, or the parameter's own Picture-menu item.
QAction* ActionOf(const WindowHarness& h, const app::Parameter& p, std::size_t value) {
  if (const app::Command* command = app::CommandOfValue(p, value)) {
    return h.action(std::string(command->id).c_str());
  }
  if (p.kind == app::ParameterKind::Choice) {
    return h.action((std::string(p.itemPrefix) + std::string(app::ChoiceWord(p, value))).c_str());
  }
  return p.item.empty() ? nullptr : h.action(std::string(p.item).c_str());
}

// Every value of the registry, in registry order (a switch on and off again), applied by the
// window's action exactly when a WindowSession applies it: what the session finds disabled, the
// window has disabled, and what it applies leaves the window's settings as the session's.
void CommandsTest::everyRegistryValueReachesTheWindowAsASessionAppliesIt() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 300));
  app::WindowSession session;
  Settings expected;
  for (const app::Parameter& p : app::kParameters) {
    const bool choice = p.kind == app::ParameterKind::Choice;
    const std::size_t steps = choice ? app::ChoiceCount(p) : 2;
    for (std::size_t step = 0; step < steps; ++step) {
      const std::size_t value = choice ? step : 0;
      QAction* action = ActionOf(h, p, value);
      if (!action) continue;
      const QString what = QString::fromLatin1(p.id.data(), p.id.size()) + " " +
                           QString::number(step) + ": " + action->objectName();
      const app::Command* command = app::CommandOfValue(p, value);
      // A command its change refuses is enabled: the window warns and changes nothing more.
      if (!command || app::IsEnabled(session.enabled(), command->gate)) {
        session.Execute(p, value, expected);
        action->trigger();
        PrepareRunSettings(expected);  // as the window's run starts
      } else if (command && command->gate == app::CommandGate::offsetMenu) {
        QVERIFY2(!h.isEnabled("Offset1"), qPrintable(what));
      } else {
        QVERIFY2(!action->isEnabled(), qPrintable(what));
      }
      QVERIFY2(h.form().settings() == expected, qPrintable(what));
      QVERIFY2(!choice || action->isChecked() == (app::CurrentChoice(p, expected) == value),
               qPrintable(what));
    }
  }
  QVERIFY(h.dialogs().errors.empty());
}

int RunCommandsTests(int argc, char** argv) {
  CommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "commands_test.moc"
