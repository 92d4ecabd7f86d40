// Scrolling the view: every user scroll converts from the new first row, the end-of-scroll
// notification and positions set by the program do not.

#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

// Drives the window's vertical scroll bar the way a user or the program would, then compares the
// conversion count, the output label and the written files with what was expected. Bar values
// count two per picture row, so value 2720 stands for row 1360. Every test builds its own
// WindowHarness, so none depends on the state another leaves. Most checks are relative: a test
// reads conversionCount() after opening a picture and expects an exact increase, which catches
// both a missed and a doubled conversion. RunScrollTests hands the slots to QTest.
class ScrollTest : public QObject {
  Q_OBJECT

 private slots:
  void arrowStepConvertsOnceOneRowFurther();
  void mouseClickOnArrowConvertsOnce();
  void pageStepAndDragConvertEveryPosition();
  void programScrollingConvertsNothing();
  void scrollWithoutPictureConvertsNothing();
  void scrollStopsAtThePicturesLastWindow();
  void deepestViewEndsAtTheLastRow();
};

namespace {

// The scroll area owns the bar, so the pointer is good only as long as the harness it came from.
QScrollBar* Bar(const WindowHarness& h) { return h.scrollBox()->verticalScrollBar(); }

}  // namespace

void ScrollTest::arrowStepConvertsOnceOneRowFurther() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 400));
  const int runs = h.form().conversionCount();
  // triggerAction() emits actionTriggered as a user's step does, which a plain setValue() doesn't.
  Bar(h)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(h.form().conversionCount(), runs + 1);
  // One arrow step moves the bar by 2, which is one picture row.
  QCOMPARE(Bar(h)->value(), 2);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1"));
  // Sends the end-of-scroll notification directly; the count must stay at runs + 1, or one arrow
  // click would convert twice.
  h.scrollBox()->WMVScroll(ui::TScrollBox::kEndScroll);
  QCOMPARE(h.form().conversionCount(), runs + 1);
  Bar(h)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  QCOMPARE(h.form().conversionCount(), runs + 2);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
}

void ScrollTest::mouseClickOnArrowConvertsOnce() {
  WindowHarness h;
  // The window has to be shown and laid out first, because the click position is computed from the
  // bar's real size.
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
  // A second click must add exactly one more run, which shows that the release ended the first
  // click's scroll.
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

  // With the slider held down, the positions set next count as a drag in progress, before any
  // release.
  bar->setSliderDown(true);
  // An odd position rounds down to a row: 1001 / 2 gives 500.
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
  // Even at the very end a full window of 240 rows is written, not a shortened one.
  QCOMPARE(ReadFileBytes(h.dir() / "output.mic").size(), std::size_t{240 * 40});
}

void ScrollTest::programScrollingConvertsNothing() {
  WindowHarness h;
  h.openFile(h.writePicture("photo.png", 400));
  QScrollBar* bar = Bar(h);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Counted after the arrow step, so the label is known to read row 1 before the program moves the
  // bar.
  const int runs = h.form().conversionCount();
  // A conversion from here would show row 20; the label must keep row 1.
  bar->setValue(40);
  QCOMPARE(h.form().conversionCount(), runs);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1"));

  // File scrolls back to the top by itself and converts from row 0.
  h.openFile(h.writePicture("photo.png", 400));
  // Exactly one more run: the one for opening the file, with none added by the bar's return to 0.
  QCOMPARE(h.form().conversionCount(), runs + 1);
  QCOMPARE(bar->value(), 0);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 0"));
}

void ScrollTest::scrollWithoutPictureConvertsNothing() {
  WindowHarness h;
  Bar(h)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Bar(h)->triggerAction(QAbstractSlider::SliderPageStepAdd);
  // Proves that the bar did move, so the zero count below isn't just the result of a bar that was
  // stuck.
  QVERIFY(Bar(h)->value() > 0);
  QCOMPARE(h.form().conversionCount(), 0);
  QVERIFY(!h.fileExists("output.mic"));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output"));
}

// Every way down stops where the picture's last 240-row window starts, so a loaded picture's
// views never go black and every scroll writes the files of a window of the picture.
void ScrollTest::scrollStopsAtThePicturesLastWindow() {
  // lastRow is lines - 240, but not below 0: 600 lines give 360, and 200 lines give 0.
  struct Case {
    int lines;
    int lastRow;
  };
  constexpr Case kCases[] = {{100, 0}, {200, 0}, {240, 0}, {241, 1}, {600, 360}, {1600, 1360}};
  using Way = std::function<void(WindowHarness&)>;
  const std::pair<const char*, Way> kWays[] = {
      {"End", [](WindowHarness& h) { QTest::keyClick(h.scrollBox(), Qt::Key_End); }},
      {"Page Down",
       [](WindowHarness& h) {
         for (int i = 0; i < 8; ++i) QTest::keyClick(h.scrollBox(), Qt::Key_PageDown);
       }},
      {"arrow",
       [](WindowHarness& h) {
         for (int i = 0; i < 8; ++i) QTest::keyClick(h.scrollBox(), Qt::Key_Down);
       }},
      {"wheel",
       [](WindowHarness& h) {
         // Eight notches are more than the 4 units left below the starting value, so the later
         // ones push against the end.
         for (int i = 0; i < 8; ++i) {
           QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(0, -120), QPoint(0, -120),
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
           QCoreApplication::sendEvent(h.scrollBox()->viewport(), &wheel);
         }
       }},
      {"slider", [](WindowHarness& h) { Bar(h)->setSliderPosition(3200); }},
  };
  for (const Case& c : kCases) {
    for (const auto& [way, scroll] : kWays) {
      // Names the picture height and the way of scrolling in a failure message, since all 30
      // combinations share these checks.
      const QByteArray what = QByteArray::number(c.lines) + " lines, " + way;
      WindowHarness h;
      h.form().show();  // the scroll range counts the shown view's height
      QVERIFY(QTest::qWaitForWindowExposed(&h.form()));
      h.openFile(h.writePicture("photo.png", c.lines));
      // For 600 lines the maximum is 2 * 360 = 720.
      QVERIFY2(Bar(h)->maximum() == 2 * c.lastRow, what);
      // A few steps above the end, so that the steps reach it and try to pass it.
      Bar(h)->setValue(std::max(0, 2 * c.lastRow - 4));
      scroll(h);
      QVERIFY2(Bar(h)->value() == 2 * c.lastRow, what);
      QVERIFY2(h.labelText("Label2") == QStringLiteral("Output: Y = %1").arg(c.lastRow), what);
      QVERIFY2(ReadFileBytes(h.dir() / "output.mic").size() == std::size_t{240 * 40}, what);
      QVERIFY2(!IsBlack(h.view("Image1")), what);
      QVERIFY2(h.dialogs().errors.empty(), what);
    }
  }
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
  // 3200 is 1600 rows at 2 pixels each; less the 480 in view that leaves 2720, which halves to row
  // 1360.
  QCOMPARE(bar->maximum(), 3200 - 480);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = 1360"));  // rows 1360 to 1599
  QCOMPARE(ReadFileBytes(h.dir() / "output.mic").size(), std::size_t{240 * 40});
  QVERIFY(h.dialogs().errors.empty());
}

int RunScrollTests(int argc, char** argv) {
  ScrollTest test;
  // qExec returns the number of failed tests, so 0 means that all passed.
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "scroll_test.moc"
