// The window keeps answering while it reads or prepares a picture: its timers keep firing, a
// progress dialog offers Cancel, Cancel stops the work and leaves the window as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "photo_files.h"
#include "support/fed_stream.h"
#include "ui/background_step.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

class ResponsiveTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void stalledStreamIsCancelled_data();
  void stalledStreamIsCancelled();
  void bigPictureIsCancelled_data();
  void bigPictureIsCancelled();
  void streamOpensOnceAndScrolls();
  void panelCancelDoesNotReadARefusedPictureAgain();

 private:
  std::optional<TempDir> shared_;
  std::filesystem::path bigTiff_;
};

namespace {

// A timer firing every 10 ms while the window works: how often it fired and the longest gap.
class Ticks {
 public:
  Ticks() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_.start();
  }
  void Stop() {
    Tick();
    timer_.stop();
  }
  int count() const { return count_; }
  qint64 longestGapMs() const { return longest_; }

 private:
  void Tick() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    ++count_;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0;
  int count_ = 0;
};

ui::BackgroundStep& StepOf(WindowHarness& h) {
  return *static_cast<ui::BackgroundStep*>(h.form().findChild<QObject*>("background_step"));
}

// Clicks Cancel in the progress dialog once it has shown for a while; what it read is kept.
class CancelLater {
 public:
  CancelLater(WindowHarness& h, int afterMs) {
    QTimer::singleShot(afterMs, [this, &h] {
      QProgressDialog* dialog = StepOf(h).progressDialog();
      if (!dialog) return;
      text = dialog->labelText();
      dialog->findChild<QPushButton*>()->click();
      clicked = true;
      sinceClick.start();
    });
  }
  QString text;
  bool clicked = false;
  QElapsedTimer sinceClick;
};

// What the window shows, offers and wrote.
struct Seen {
  QImage source, output;
  QStringList texts;
  QList<bool> enabled;
  int scroll = 0;
  bool panel = false;
  std::vector<std::vector<unsigned char>> files;
  bool operator==(const Seen&) const = default;
};

Seen Look(WindowHarness& h) {
  Seen seen{h.view("src_img"),
            h.view("Image1"),
            {},
            {},
            h.scrollBox()->verticalScrollBar()->value(),
            h.panel() != nullptr,
            {}};
  seen.texts = {h.labelText("Label1"), h.labelText("Label2"), h.panelText(0), h.panelText(1)};
  for (const char* menu : kSettingMenuNames) seen.enabled.push_back(h.isEnabled(menu));
  for (const char* action : {"picture_export", "picture_preparation"}) {
    seen.enabled.push_back(h.isEnabled(action));
  }
  for (const char* name : {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"}) {
    seen.files.push_back(ReadFileBytes(h.dir() / name));
  }
  return seen;
}

// Runs `start`, which reads or prepares a picture that takes long, clicks Cancel after 500 ms
// and checks that the window answered all along, stopped, and shows what it showed before.
void VerifyCancelled(WindowHarness& h, const std::function<void()>& start, const QString& text) {
  const Seen before = Look(h);
  const std::size_t errors = h.dialogs().errors.size();
  const std::size_t warnings = h.dialogs().warnings.size();
  Ticks ticks;
  CancelLater cancel(h, 500);
  start();
  QTRY_VERIFY_WITH_TIMEOUT(cancel.clicked && !StepOf(h).busy(), 20000);
  ticks.Stop();
  qInfo("timer: %d ticks, longest gap %lld ms", ticks.count(), ticks.longestGapMs());
  QCOMPARE(cancel.text, text);
  QVERIFY2(ticks.longestGapMs() < 100, qPrintable(QString::number(ticks.longestGapMs())));
  QVERIFY2(ticks.count() >= 20, qPrintable(QString::number(ticks.count())));
  // The worker stops at its next look at the flag.
  QTRY_COMPARE_WITH_TIMEOUT(StepOf(h).workersAlive(), 0, 2000);
  qInfo("worker ended within %lld ms of Cancel", cancel.sinceClick.elapsed());
  QTest::qWait(50);  // anything still queued would arrive now
  QVERIFY(Look(h) == before);
  QCOMPARE(h.dialogs().errors.size(), errors);
  QCOMPARE(h.dialogs().warnings.size(), warnings);
}

}  // namespace

void ResponsiveTest::initTestCase() {
  // Drawn once: it takes a few seconds.
  shared_.emplace();
  bigTiff_ = *shared_ / "big.tif";
  WriteBigLzwTiff(bigTiff_, 10000);
}

void ResponsiveTest::stalledStreamIsCancelled_data() {
  QTest::addColumn<bool>("writer");
  QTest::newRow("writer that writes nothing") << true;
  QTest::newRow("no writer") << false;
}

// File of a named pipe whose writer stalls (or that has none yet): the read waits off the
// window's thread and Cancel ends it, with the picture shown before still in view.
void ResponsiveTest::stalledStreamIsCancelled() {
  QFETCH(bool, writer);
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 400));
  const std::filesystem::path fifo = h.dir() / "stalled.png";
  QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the pipe has a writer that never writes.
  const int held = writer ? ::open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
  QCOMPARE(held >= 0, writer);
  VerifyCancelled(
      h, [&] { h.openFile(QString::fromStdString(fifo.string())); },
      QStringLiteral("Reading stalled.png..."));
  if (held >= 0) ::close(held);
}

void ResponsiveTest::bigPictureIsCancelled_data() {
  QTest::addColumn<bool>("drop");
  QTest::newRow("Import picture...") << false;
  QTest::newRow("dropped") << true;
}

// A 10000 x 10000 LZW TIFF, imported or dropped: its decoding runs off the window's thread and
// Cancel stops it between two strips.
void ResponsiveTest::bigPictureIsCancelled() {
  QFETCH(bool, drop);
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 400));
  const QString tiff = QString::fromStdString(bigTiff_.string());
  VerifyCancelled(
      h,
      [&] {
        if (drop) {
          QVERIFY(DragAndDrop(h.form(), {QUrl::fromLocalFile(tiff)}, true));
        } else {
          h.importFile(tiff);
        }
      },
      QStringLiteral("Reading big.tif..."));
}

// A named pipe that gives a picture is read once, off the window's thread: the picture opens as
// its file would, and a scroll converts the bytes it gave rather than wait for a new writer.
void ResponsiveTest::streamOpensOnceAndScrolls() {
  WindowHarness h;
  const QString file = h.writePicture("photo.png", 400);
  h.openFile(file);
  const Seen asFile = Look(h);
  std::optional<StreamWriter> writer;
  const std::filesystem::path fifo = FedFifo(h.dir(), writer, ReadFileBytes(h.dir() / "photo.png"));
  h.openFile(QString::fromStdString(fifo.string()));
  writer.reset();
  QVERIFY(h.dialogs().errors.empty());
  Seen seen = Look(h);
  QCOMPARE(seen.output, asFile.output);
  QCOMPARE(seen.files, asFile.files);
  QCOMPARE(h.labelText("Label1"), QStringLiteral("fifo"));
  const int runs = h.form().conversionCount();
  h.scrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1"));
  QVERIFY(h.dialogs().errors.empty());
}

// A picture that could not be read, then an import cancelled in the panel: the picture comes
// back as it was shown (black, its texts) without being read again, so no second error.
void ResponsiveTest::panelCancelDoesNotReadARefusedPictureAgain() {
  WindowHarness h;
  const std::filesystem::path huge = h.dir() / "huge.png";
  {
    // Sparse: 300 MB with a PNG signature, too large to read.
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    QCOMPARE(::write(fd, signature, sizeof signature), ssize_t(sizeof signature));
    QCOMPARE(::ftruncate(fd, off_t{300} << 20), 0);
    ::close(fd);
  }
  h.openFile(QString::fromStdString(huge.string()));
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QVERIFY2(h.dialogs().errors.front().contains(QStringLiteral("too large")),
           qPrintable(h.dialogs().errors.front()));
  const Seen refused = Look(h);
  const int runs = h.form().conversionCount();

  const std::filesystem::path photo = h.dir() / "photo.jpg";
  WritePhoto(photo, 400, 300);
  h.importFile(QString::fromStdString(photo.string()));
  QVERIFY(h.panel());
  h.panel()->reject();
  QCOMPARE(h.dialogs().errors.size(), std::size_t{1});
  QCOMPARE(h.form().conversionCount(), runs + 1);  // the import's run only
  const Seen back = Look(h);
  QCOMPARE(back.texts, refused.texts);
  QCOMPARE(back.enabled, refused.enabled);
  QVERIFY(IsBlack(back.source));
  QVERIFY(IsBlack(back.output));
}

int RunResponsiveTests(int argc, char** argv) {
  ResponsiveTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "responsive_test.moc"
