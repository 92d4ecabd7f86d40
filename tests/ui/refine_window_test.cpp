// Refine in the window: the one-pass result shows at once, the refined one replaces it when
// the worker has finished, and a newer command cancels a refine so that its result reaches
// neither the files nor the views.

#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "convert/conversion_run.h"
#include "report/status_texts.h"
#include "support/run_picture.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

class RefineWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void refinedResultReplacesTheOnePassResult();
  void scrollAndSettingCancelTheRefine();
};

namespace {

constexpr int kRefineTimeoutMs = 30'000;

struct Run {
  std::vector<unsigned char> raster;  // output.rcl
  QString status;                     // status panel 1
  QString figure;                     // the mean colour difference under the output view
};

// The run at `windowStart` with Refine `refine`, converted apart from the window.
Run RunOf(const QString& picture, int windowStart, bool refine) {
  TempDir dir;
  Settings settings;
  settings.refine = refine;
  auto preview = std::make_unique<PreviewBitmap>();
  app::RunRequest request{std::filesystem::path(picture.toStdString()), settings, windowStart,
                          dir.path()};
  request.measureColourDifference = true;  // as the window does
  const RunResult result = app::Run(request, *preview);
  const RunTexts texts = RunTextsOf(result, request.settings);
  return {ReadFileBytes(dir / "output.rcl"), QString::fromStdString(StatusPanelText(texts)),
          QString::fromStdString(texts.colourDifference)};
}

// Status panel 1 shows its whole text, and the mean colour difference shows whole under the
// output view, left of the output label's caption, so that neither hides the other.
void VerifyFiguresShown(WindowHarness& h) {
  QVERIFY2(ShowsWholeText(h.form(), *h.label("Panel1")), qPrintable(h.panelText(1)));
  const QLabel& figure = *h.label("colour_difference");
  QVERIFY2(ShowsWholeText(h.form(), figure), qPrintable(figure.text()));
  const QLabel& caption = *h.label("Label2");
  const int captionLeft =
      caption.x() + (caption.width() - caption.fontMetrics().horizontalAdvance(caption.text())) / 2;
  QVERIFY(figure.geometry().right() < captionLeft);
  QVERIFY(figure.geometry().top() >= h.scrollBox()->geometry().bottom());
}

QProgressBar* Progress(WindowHarness& h) {
  return h.form().findChild<QProgressBar*>(QStringLiteral("refine_progress"));
}

// Only the four output files and the picture: no staged folder is left behind.
int EntriesIn(const TempDir& dir) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                        std::filesystem::directory_iterator()));
}

}  // namespace

void RefineWindowTest::refinedResultReplacesTheOnePassResult() {
  WindowHarness h;
  h.form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.form()));
  const QString picture = h.writePicture("photo.png", 300);
  h.openFile(picture);
  const QString onePassStatus = h.panelText(1);
  const QString onePassFigure = h.labelText("colour_difference");
  VerifyFiguresShown(h);
  const QImage onePassView = h.view("Image1");
  const std::vector<unsigned char> onePass = ReadFileBytes(h.dir() / "output.rcl");

  h.action("picture_refine")->trigger();
  // At once: the one-pass result, files and texts as with Refine off, and the progress.
  QVERIFY(h.form().refining());
  QVERIFY(Progress(h)->isVisibleTo(&h.form()));
  QCOMPARE(h.panelText(1), onePassStatus);
  QCOMPARE(h.labelText("colour_difference"), onePassFigure);
  QCOMPARE(h.view("Image1"), onePassView);
  QCOMPARE(ReadFileBytes(h.dir() / "output.rcl"), onePass);

  QTRY_VERIFY_WITH_TIMEOUT(!h.form().refining(), kRefineTimeoutMs);
  QVERIFY(!Progress(h)->isVisibleTo(&h.form()));
  QVERIFY(h.dialogs().errors.empty());
  // "refined" and the refined window's match figure; its mean colour difference beside the
  // one-pass window's.
  const Run refined = RunOf(picture, 0, true);
  QVERIFY2(refined.status.endsWith(QStringLiteral(" ; refined")), qPrintable(refined.status));
  QVERIFY(refined.status != onePassStatus + QStringLiteral(" ; refined"));
  const QString kDifference = QStringLiteral("Mean colour difference: ");
  QVERIFY2(onePassFigure.startsWith(kDifference), qPrintable(onePassFigure));
  const QString onePassValue = onePassFigure.mid(kDifference.size()).section(QChar(' '), 0, 0);
  QVERIFY2(refined.figure.startsWith(kDifference + onePassValue + QStringLiteral(" one pass, ")),
           qPrintable(refined.figure));
  QCOMPARE(h.panelText(1), refined.status);
  QCOMPARE(h.labelText("colour_difference"), refined.figure);
  VerifyFiguresShown(h);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
  QVERIFY(refined.raster != onePass);
  QCOMPARE(ReadFileBytes(h.dir() / "output.rcl"), refined.raster);
  QVERIFY(h.view("Image1") != onePassView);
  QCOMPARE(EntriesIn(h.dir()), 5);
}

void RefineWindowTest::scrollAndSettingCancelTheRefine() {
  WindowHarness h;
  const QString picture = h.writePicture("photo.png", 400);
  h.openFile(picture);
  h.action("picture_refine")->trigger();
  QVERIFY(h.form().refining());
  // The scroll cancels the refine of row 0 and starts one of row 1; Refine off cancels that.
  h.scrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QVERIFY(h.form().refining());
  h.action("picture_refine")->trigger();
  QVERIFY(!h.form().refining());
  QVERIFY(!Progress(h)->isVisibleTo(&h.form()));
  const QString status = h.panelText(1);
  const QString figure = h.labelText("colour_difference");
  const QImage view = h.view("Image1");

  QTRY_VERIFY_WITH_TIMEOUT(!h.form().refineBusy(), kRefineTimeoutMs);
  QTest::qWait(50);  // any result still queued would arrive now
  QCOMPARE(h.panelText(1), status);
  QCOMPARE(h.labelText("colour_difference"), figure);
  QVERIFY(!status.contains(QStringLiteral("refined")));
  QVERIFY(!figure.contains(QStringLiteral("refined")));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1"));
  QCOMPARE(h.view("Image1"), view);
  const Run onePass = RunOf(picture, 1, false);
  QCOMPARE(status, onePass.status);
  QCOMPARE(figure, onePass.figure);
  QCOMPARE(ReadFileBytes(h.dir() / "output.rcl"), onePass.raster);
  QCOMPARE(EntriesIn(h.dir()), 5);
}

int RunRefineWindowTests(int argc, char** argv) {
  RefineWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "refine_window_test.moc"
