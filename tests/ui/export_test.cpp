// Picture > Export...: the window in view written under a name of the user's own, asking before
// it replaces anything, refusing names that would destroy the picture or the window's own files.

#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "output/atari_executable.h"
#include "settings/settings.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

class ExportTest : public QObject {
  Q_OBJECT

 private slots:
  void writesTheViewUnderTheNameAndLeavesTheWorkingFolderAlone();
  void asksBeforeReplacing();
  void refusesNamesItMayNotUse();
  void usableOnlyWithAPicture();
  void viewBelowThePictureExportsNothing();
  void saysWhyNoExecutableWasWritten();
};

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const char* const kRunFiles[] = {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"};

QString PathOf(const fs::path& file) { return QString::fromStdString(file.string()); }

// The window's own files with their bytes and times, to show that an export leaves them alone.
struct RunFiles {
  explicit RunFiles(const fs::path& dir) {
    for (const char* name : kRunFiles) {
      const fs::path file = dir / name;
      fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
      bytes.push_back(ReadFileBytes(file));
      times.push_back(fs::last_write_time(file));
    }
  }
  bool unchanged(const fs::path& dir) const {
    for (std::size_t i = 0; i < std::size(kRunFiles); ++i) {
      const fs::path file = dir / kRunFiles[i];
      if (ReadFileBytes(file) != bytes[i] || fs::last_write_time(file) != times[i]) return false;
    }
    return true;
  }
  std::vector<Bytes> bytes;
  std::vector<fs::file_time_type> times;
};

void Export(WindowHarness& h, const fs::path& answer) {
  h.dialogs().exportAnswers.push_back(PathOf(answer));
  h.action("picture_export")->trigger();
}

}  // namespace

void ExportTest::writesTheViewUnderTheNameAndLeavesTheWorkingFolderAlone() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 600));
  h.scrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const QString label = h.labelText("Label2");
  const int runs = h.form().conversionCount();
  const RunFiles window(h.dir().path());
  fs::create_directory(h.dir() / "out");

  struct Case {
    const char* answer;  // typed into the dialog, in folder "out"
    const char* base;    // the files' name
  };
  const Case cases[] = {
      {"sunset", "sunset"}, {"dusk.mic", "dusk"}, {"night_diff.bmp", "night"},
      {"dawn.xex", "dawn"}, {"v1.2", "v1.2"},
  };
  for (const Case& c : cases) {
    Export(h, h.dir() / "out" / c.answer);
    const std::string base = c.base;
    const fs::path out = h.dir() / "out";
    // The same run as the window's last: the same bytes as its files, at the same row.
    for (std::size_t i = 0; i < std::size(kRunFiles); ++i) {
      const std::string name = base + fs::path(kRunFiles[i]).string().substr(6);
      QVERIFY2(ReadFileBytes(out / name) == window.bytes[i], name.c_str());
    }
    QVERIFY2(ReadFileBytes(out / (base + ".png")).size() > 8, c.answer);
    QVERIFY2(ReadFileBytes(out / (base + ".xex")).size() > 9600, c.answer);
    QCOMPARE(h.form().statusBar()->currentMessage(),
             QStringLiteral("Exported %1.mic, .rcl, .mch, _diff.bmp, .png, .xex")
                 .arg(PathOf(out / base)));
  }
  QCOMPARE(test::EntryNames(h.dir() / "out").size(), std::size(cases) * 6);
  QVERIFY(window.unchanged(h.dir().path()));
  QCOMPARE(h.form().conversionCount(), runs);
  QCOMPARE(h.labelText("Label2"), label);
  QVERIFY(h.dialogs().errors.empty());
  QVERIFY(h.dialogs().replaceQuestions.empty());

  // First the picture's name in the working folder, moved aside from the picture itself; then
  // the folder of the last export.
  QCOMPARE(h.dialogs().exportSuggestions.front(), PathOf(h.dir() / "photo_atari"));
  QCOMPARE(h.dialogs().exportSuggestions.back(), PathOf(h.dir() / "out" / "photo"));
}

void ExportTest::asksBeforeReplacing() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 300));
  fs::create_directory(h.dir() / "out");
  const fs::path mic = h.dir() / "out" / "sunset.mic";
  const fs::path png = h.dir() / "out" / "sunset.png";
  WriteBytes(mic, {'o', 'l', 'd'});
  WriteBytes(png, {'o', 'l', 'd'});

  h.dialogs().replaceAnswer = false;
  Export(h, h.dir() / "out" / "sunset");
  QCOMPARE(h.dialogs().replaceQuestions.size(), std::size_t{1});
  QCOMPARE(h.dialogs().replaceQuestions[0], (QStringList{PathOf(mic), PathOf(png)}));
  QCOMPARE(ReadFileBytes(mic), Bytes({'o', 'l', 'd'}));
  QCOMPARE(ReadFileBytes(png), Bytes({'o', 'l', 'd'}));
  QCOMPARE(test::EntryNames(h.dir() / "out"),
           (std::vector<std::string>{"sunset.mic", "sunset.png"}));

  h.dialogs().replaceAnswer = true;
  Export(h, h.dir() / "out" / "sunset");
  QCOMPARE(h.dialogs().replaceQuestions.size(), std::size_t{2});
  QCOMPARE(ReadFileBytes(mic), ReadFileBytes(h.dir() / "output.mic"));
  QVERIFY(ReadFileBytes(png) != Bytes({'o', 'l', 'd'}));
  QCOMPARE(test::EntryNames(h.dir() / "out").size(), std::size_t{6});
  QVERIFY(h.dialogs().errors.empty());
}

void ExportTest::refusesNamesItMayNotUse() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 300));
  const Bytes picture = ReadFileBytes(h.dir() / "photo.png");
  const RunFiles window(h.dir().path());
  const std::vector<std::string> before = test::EntryNames(h.dir().path());
  fs::create_directory(h.dir() / "out");
  fs::create_directory(h.dir() / "out" / "dusk.mch");

  struct Case {
    fs::path answer;
    fs::path named;  // the path the error names
    const char* problem;
  };
  const Case cases[] = {
      {h.dir() / "output", h.dir() / "output.mic",
       "is rewritten by the window at every step; choose another name"},
      {h.dir() / "output_diff.bmp", h.dir() / "output.mic",
       "is rewritten by the window at every step; choose another name"},
      {h.dir() / "photo", h.dir() / "photo.png",
       "is the picture being exported; choose another name"},
      {h.dir() / "missing" / "x", h.dir() / "missing", "output folder does not exist"},
      {h.dir() / "out" / "dusk", h.dir() / "out" / "dusk.mch", "is a folder, not a file"},
      {h.dir() / "out" / ".mic", h.dir() / "out" / ".mic", "no name given for the exported files"},
  };
  for (const Case& c : cases) {
    h.dialogs().errors.clear();
    Export(h, c.answer);
    QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
    QCOMPARE(h.dialogs().errors[0], PathOf(c.named) + ": " + c.problem);
  }
  h.dialogs().errors.clear();
  h.action("picture_export")->trigger();  // cancelled
  QVERIFY(h.dialogs().errors.empty());

  QVERIFY(h.dialogs().replaceQuestions.empty());
  QCOMPARE(ReadFileBytes(h.dir() / "photo.png"), picture);
  QVERIFY(window.unchanged(h.dir().path()));
  QCOMPARE(test::EntryNames(h.dir().path()).size(), before.size() + 1);  // only "out"
  QCOMPARE(test::EntryNames(h.dir() / "out"), std::vector<std::string>{"dusk.mch"});
}

void ExportTest::usableOnlyWithAPicture() {
  WindowHarness h;
  QVERIFY(!h.action("picture_export")->isEnabled());
  QVERIFY(h.isEnabled("picture_menu"));
  h.openFile(h.writePicture("photo.png", 300));
  QVERIFY(h.action("picture_export")->isEnabled());
  WriteBytes(h.dir() / "notes.txt", {'G', 'I', 'F', '8', '9', 'a'});
  h.openFile(PathOf(h.dir() / "notes.txt"));  // refused
  QVERIFY(!h.action("picture_export")->isEnabled());
  h.openFile(h.writePicture("photo.png", 300));
  h.openFile({});  // cancelled
  QVERIFY(!h.action("picture_export")->isEnabled());
}

void ExportTest::viewBelowThePictureExportsNothing() {
  // The view cannot start below a loaded picture any more: the scroll range ends at its last
  // window, so Export always has a window of the picture to write.
  WindowHarness h;
  const QString picture = h.writePicture("short.png", 100);
  h.openFile(picture);
  h.scrollBox()->verticalScrollBar()->setSliderPosition(202);  // row 101, below the last row
  QCOMPARE(h.scrollBox()->verticalScrollBar()->value(), 0);
  fs::create_directory(h.dir() / "out");
  Export(h, h.dir() / "out" / "short");
  QVERIFY(h.dialogs().errors.empty());
  QVERIFY(fs::exists(h.dir() / "out" / "short.mic"));
}

// Settings the executable cannot show: the other files are exported, and the window says why
// there is no executable.
void ExportTest::saysWhyNoExecutableWasWritten() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 300));
  h.action("gr10")->trigger();
  fs::create_directory(h.dir() / "out");
  Export(h, h.dir() / "out" / "nine");
  QCOMPARE(
      test::EntryNames(h.dir() / "out"),
      (std::vector<std::string>{"nine.mch", "nine.mic", "nine.png", "nine.rcl", "nine_diff.bmp"}));
  QCOMPARE(h.dialogs().warnings.size(), std::size_t{1});
  QVERIFY(h.dialogs().warnings[0].text.startsWith(
      PathOf(h.dir() / "out" / "nine.xex") +
      " was not written: the executable cannot show the 9-colour mode"));
  // The whole reason, in the words the command-line tool uses: what the machine would show
  // and what to choose instead.
  Settings nine;
  command::gr10(nine);
  QVERIFY(h.dialogs().warnings[0].text.endsWith(QString::fromStdString(*ExecutableRefusal(nine))));
  QVERIFY(h.dialogs().warnings[0].text.contains("4 colours or 16 shades"));
}

int RunExportTests(int argc, char** argv) {
  ExportTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "export_test.moc"
