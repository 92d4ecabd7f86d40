// Scrolling the view: every user scroll converts from the new first row, the end-of-scroll
// notification and positions set by the program do not.

#include <QScrollBar>
#include <QtTest>
#include <filesystem>

#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

class ScrollTest : public QObject {
  Q_OBJECT

 private slots:
  void arrowStepConvertsOnceOneRowFurther();
  void mouseClickOnArrowConvertsOnce();
  void pageStepAndDragConvertEveryPosition();
  void programScrollingConvertsNothing();
  void scrollWithoutPictureConvertsNothing();
  void windowBelowPictureWritesNoFile();
  void deepestViewEndsAtTheLastRow();
};

namespace {

QScrollBar* Bar(const WindowHarness& h) { return h.scrollBox()->verticalScrollBar(); }

}  // namespace

void ScrollTest::arrowStepConvertsOnceOneRowFurther() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 400));
  const int runs = h.form().conversionCount();
  Bar(h)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QCOMPARE(Bar(h)->value(), 2);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1"));
  h.scrollBox()->WMVScroll(ui::TScrollBox::kEndScroll);
  QCOMPARE(h.form().conversionCount(), runs + 1);
  Bar(h)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  QCOMPARE(h.form().conversionCount(), runs + 2);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
}

void ScrollTest::mouseClickOnArrowConvertsOnce() {
  WindowHarness h;
  h.form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.form()));
  h.openFile(h.writePicture("photo.png", 400));
  const int runs = h.form().conversionCount();
  QScrollBar* bar = Bar(h);
  // Press and release on the lower arrow: one step, then the end-of-scroll notification.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
  QCOMPARE(bar->value(), 2);
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1"));
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
  QCOMPARE(h.form().conversionCount(), runs + 2);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 2"));
}

void ScrollTest::pageStepAndDragConvertEveryPosition() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 1600));
  QScrollBar* bar = Bar(h);
  const int runs = h.form().conversionCount();
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = %1").arg(bar->pageStep() / 2));

  bar->setSliderDown(true);
  bar->setSliderPosition(1001);
  QCOMPARE(h.form().conversionCount(), runs + 2);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 500"));
  bar->setSliderPosition(2000);
  QCOMPARE(h.form().conversionCount(), runs + 3);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1000"));
  bar->setSliderDown(false);  // the final position converts once more
  QCOMPARE(h.form().conversionCount(), runs + 4);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1000"));

  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(h.form().conversionCount(), runs + 5);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = %1").arg(bar->maximum() / 2));
  QCOMPARE(ReadFileBytes(h.dir() / "output.mic").size(), std::size_t{240 * 40});
}

void ScrollTest::programScrollingConvertsNothing() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 400));
  QScrollBar* bar = Bar(h);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const int runs = h.form().conversionCount();
  bar->setValue(40);
  QCOMPARE(h.form().conversionCount(), runs);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1"));

  // File scrolls back to the top by itself and converts from row 0.
  h.openFile(h.writePicture("photo.png", 400));
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QCOMPARE(bar->value(), 0);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
}

void ScrollTest::scrollWithoutPictureConvertsNothing() {
  WindowHarness h;
  Bar(h)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Bar(h)->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QVERIFY(Bar(h)->value() > 0);
  QCOMPARE(h.form().conversionCount(), 0);
  QVERIFY(!h.fileExists("output.mic"));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output"));
}

void ScrollTest::windowBelowPictureWritesNoFile() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 100));
  for (const char* name : {"output.mic", "output.rcl", "output.mch", "output_diff.bmp"}) {
    std::filesystem::remove(h.dir() / name);
  }
  const QImage before = h.view("Image1");
  QScrollBar* bar = Bar(h);
  const int runs = h.form().conversionCount();
  bar->setSliderPosition(202);  // row 101, below the last row
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QVERIFY(!h.fileExists("output.mic"));
  QVERIFY(!h.fileExists("output_diff.bmp"));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
  QVERIFY(h.view("Image1") == before);

  bar->setSliderPosition(200);  // row 100, just past the picture: only blank lines
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 100"));
  QCOMPARE(ReadFileBytes(h.dir() / "output.mic"), std::vector<unsigned char>(240 * 40, 0));
  QVERIFY(h.dialogs().errors.empty());
}

void ScrollTest::deepestViewEndsAtTheLastRow() {
  WindowHarness h;
  h.form().show();
  QVERIFY(QTest::qWaitForWindowExposed(&h.form()));
  h.openFile(h.writePicture("tall.png", 1600));
  QScrollBar* bar = Bar(h);
  // 484 pixels less a 2-pixel frame at the top and the bottom: 480 pixels, 240 rows in view.
  QCOMPARE(h.scrollBox()->viewport()->height(), 480);
  QCOMPARE(bar->pageStep(), 480);
  QCOMPARE(bar->maximum(), 3200 - 480);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1360"));  // rows 1360 to 1599
  QCOMPARE(ReadFileBytes(h.dir() / "output.mic").size(), std::size_t{240 * 40});
  QVERIFY(h.dialogs().errors.empty());
}

int RunScrollTests(int argc, char** argv) {
  ScrollTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "scroll_test.moc"
