// Opening a picture other than through a fresh File dialog: the dialog's start folder, and
// pictures dropped onto the window.

#include <sys/inotify.h>
#include <unistd.h>

#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "photo_files.h"
#include "prepare/refused_picture.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

class OpenTest : public QObject {
  Q_OBJECT

 private slots:
  void openDialogStartsInTheLastPicturesFolder();
  void droppedPictureOpensAsFileDoes();
  void dragAcceptsOneLocalFileOnly();
  void droppedFileIsReadOnce();
};

namespace {

// What the window shows and wrote after opening a picture.
struct Seen {
  QImage source, output;
  QStringList panels;
  std::vector<std::vector<unsigned char>> files;
};

Seen Look(const WindowHarness& h) {
  Seen seen{h.view("src_img"), h.view("Image1"), {h.panelText(0), h.panelText(1)}, {}};
  for (const char* name : {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"}) {
    seen.files.push_back(ReadFileBytes(h.dir() / name));
  }
  return seen;
}

QUrl FileUrl(const QString& file) { return QUrl::fromLocalFile(file); }

// Counts the times a file is opened, as the kernel tells them. Closes are watched too: the
// kernel folds an event into the one before it when they are alike and the first is unread.
class OpenCount {
 public:
  explicit OpenCount(const std::filesystem::path& file) : fd_(inotify_init1(IN_NONBLOCK)) {
    if (fd_ < 0 || inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_CLOSE) < 0)
      qFatal("no inotify watch");
  }
  ~OpenCount() { close(fd_); }
  OpenCount(const OpenCount&) = delete;
  OpenCount& operator=(const OpenCount&) = delete;

  int opens() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t size; (size = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++opens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens_;
  }

 private:
  int fd_;
  int opens_ = 0;
};

QString Folder(const WindowHarness& h, const char* name) {
  return QString::fromStdString((h.dir() / name).string());
}

}  // namespace

void OpenTest::openDialogStartsInTheLastPicturesFolder() {
  WindowHarness h;
  std::filesystem::create_directories(h.dir() / "a");
  std::filesystem::create_directories(h.dir() / "b");
  const QString inA = h.writePicture("a/photo.png", 300);
  const QString inB = h.writePicture("b/other.png", 300);
  test::WriteBytes(h.dir() / "b/notes.txt", {'G', 'I', 'F', '8', '9', 'a'});

  h.openFile(inA);  // the first dialog starts where the program started
  h.openFile({});   // cancelled: the folder stays
  h.openFile(QString::fromStdString((h.dir() / "b/notes.txt").string()));  // refused, but chosen
  QVERIFY(DragAndDrop(h.form(), {FileUrl(inA)}, true));
  QTRY_COMPARE(h.form().conversionCount(), 3);
  h.openFile(inB);
  h.openFile({});

  const std::vector<QString> expected = {QString(), Folder(h, "a"), Folder(h, "a"), Folder(h, "a"),
                                         Folder(h, "b")};
  QCOMPARE(h.dialogs().openFolders, expected);
}

void OpenTest::droppedPictureOpensAsFileDoes() {
  Seen byFile;
  {
    WindowHarness h;  // one window at a time: each sets the working folder to its own
    h.openFile(h.writePicture("second.png", 600));
    byFile = Look(h);
  }
  WindowHarness h;
  const QString first = h.writePicture("first.png", 200);
  const QString second = h.writePicture("second.png", 600);
  h.openFile(first);
  h.scrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const int runs = h.form().conversionCount();
  QVERIFY(DragAndDrop(h.form(), {FileUrl(second)}, true));
  QTRY_COMPARE(h.form().conversionCount(), runs + 1);

  QCOMPARE(h.dialogs().openCount, 1);  // no dialog for the dropped file
  QCOMPARE(h.scrollBox()->verticalScrollBar()->value(), 0);
  QCOMPARE(h.labelText("Label1"), QStringLiteral("second.png"));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
  for (const char* menu : kSettingMenuNames) QVERIFY2(h.isEnabled(menu), menu);
  const Seen byDrop = Look(h);
  QVERIFY(byDrop.source == byFile.source);
  QVERIFY(byDrop.output == byFile.output);
  QCOMPARE(byDrop.panels, byFile.panels);
  QVERIFY(byDrop.files == byFile.files);

  // A dropped file that is no picture is refused as File refuses it.
  test::WriteBytes(h.dir() / "notes.txt", {'G', 'I', 'F', '8', '9', 'a'});
  QVERIFY(DragAndDrop(h.form(), {FileUrl(QString::fromStdString((h.dir() / "notes.txt").string()))},
                      true));
  QTRY_COMPARE(h.dialogs().warnings.size(), std::size_t{1});
  QCOMPARE(h.dialogs().warnings[0].caption, QStringLiteral("PNG"));
  QVERIFY(!h.form().pictureLoaded());
}

void OpenTest::dragAcceptsOneLocalFileOnly() {
  WindowHarness h;
  const QString picture = h.writePicture("photo.png", 100);
  const QString other = h.writePicture("other.png", 100);
  struct Case {
    const char* what;
    QList<QUrl> urls;
    bool accepted;
  };
  const Case cases[] = {
      {"one picture", {FileUrl(picture)}, true},
      {"two pictures", {FileUrl(picture), FileUrl(other)}, false},
      {"a folder", {FileUrl(QString::fromStdString(h.dir().path().string()))}, false},
      {"a missing file", {FileUrl(picture + "x")}, false},
      {"a web address", {QUrl(QStringLiteral("https://example.com/photo.png"))}, false},
      {"no address", {}, false},
  };
  for (const Case& c : cases) {
    QCOMPARE(DragAndDrop(h.form(), c.urls, false), c.accepted);
    if (!c.accepted) QVERIFY2(!DragAndDrop(h.form(), c.urls, true), c.what);
  }
  QCoreApplication::processEvents();
  QCOMPARE(h.form().conversionCount(), 0);
  // The views hand drags on to the window.
  for (QWidget* child : h.form().findChildren<QWidget*>()) QVERIFY(!child->acceptDrops());
}

// Whatever a dropped file turns out to be, the window opens it once: the checks that choose
// between opening and importing, the run that opens it and the import take the bytes read then.
void OpenTest::droppedFileIsReadOnce() {
  WindowHarness h;
  const auto path = [&h](const char* name) { return h.dir() / name; };
  test::WriteBytes(path("notes.txt"), {'G', 'I', 'F', '8', '9', 'a'});
  test::WritePhoto(path("photo.jpg"), 400, 300);
  test::WritePhoto(path("wide.png"), 400, 300);
  struct Case {
    const char* name;
    bool refused;   // warned about as File warns
    bool imported;  // in the preparation panel
  };
  const Case cases[] = {
      {"plain.png", false, false},
      {"notes.txt", true, false},
      {"photo.jpg", false, true},
      {"wide.png", false, true},
  };
  h.writePicture("plain.png", 300);
  for (const Case& c : cases) {
    OpenCount count(path(c.name));
    const int runs = h.form().conversionCount();
    const std::size_t warnings = h.dialogs().warnings.size();
    QVERIFY(DragAndDrop(h.form(), {FileUrl(QString::fromStdString(path(c.name).string()))}, true));
    QTRY_VERIFY2(h.form().conversionCount() == runs + 1, c.name);
    QCOMPARE(h.dialogs().warnings.size(), warnings + (c.refused ? 1 : 0));
    QCOMPARE(h.panel() != nullptr, c.imported);
    QCOMPARE(h.labelText("Label1"), QString::fromLatin1(c.name));
    QVERIFY2(count.opens() == 1, c.name);
    if (c.refused) {  // described as File describes it, from the file
      QCOMPARE(h.panelText(0), QString::fromStdString(RefusedPictureText(path(c.name), c.name)));
    }
  }
  QVERIFY(h.dialogs().errors.empty());
}

int RunOpenTests(int argc, char** argv) {
  OpenTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "open_test.moc"
