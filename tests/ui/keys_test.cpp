// The keyboard: the view's keys scroll it and convert once each, as the scroll bar does; Ctrl+O,
// Ctrl+E and Ctrl+Q reach File, Export and closing the window.

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

class KeysTest : public QObject {
  Q_OBJECT

 private slots:
  void viewKeysScrollAndConvertOnceEach();
  void shortcutsReachFileExportAndClose();
};

namespace {

// Shows the window and makes it the active one, as a user's window is when they type.
bool ShowActive(ui::TForm1& form) {
  form.show();
  form.activateWindow();
  return QTest::qWaitForWindowActive(&form);
}

// Types `key` into whatever has the keyboard focus.
void Type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

}  // namespace

void KeysTest::viewKeysScrollAndConvertOnceEach() {
  WindowHarness h;
  QVERIFY(ShowActive(h.form()));
  QCOMPARE(QApplication::focusWidget(), h.scrollBox());
  QScrollBar* bar = h.scrollBox()->verticalScrollBar();

  Type(Qt::Key_End);  // without a picture the view scrolls and nothing converts
  QCOMPARE(bar->value(), 2720);
  QCOMPARE(h.form().conversionCount(), 0);

  h.openFile(h.writePicture("tall.png", 1600));
  struct Step {
    const char* key;
    int code;
    int position;  // of the scroll bar afterwards, two pixels a row
  };
  const Step steps[] = {
      {"Down", Qt::Key_Down, 2},
      {"Down", Qt::Key_Down, 4},
      {"Up", Qt::Key_Up, 2},
      {"Page Down", Qt::Key_PageDown, 482},
      {"Page Up", Qt::Key_PageUp, 2},
      {"End", Qt::Key_End, 2720},
      {"Up", Qt::Key_Up, 2718},
      {"Home", Qt::Key_Home, 0},
      {"Up at the top", Qt::Key_Up, 0},
  };
  for (const Step& step : steps) {
    const int runs = h.form().conversionCount();
    Type(step.code);
    QVERIFY2(bar->value() == step.position, step.key);
    QVERIFY2(h.form().conversionCount() == runs + 1, step.key);
    QCOMPARE(h.labelText("Label2"), QStringLiteral("Output: Y = %1").arg(step.position / 2));
  }
}

void KeysTest::shortcutsReachFileExportAndClose() {
  WindowHarness h;
  QVERIFY(ShowActive(h.form()));
  Type(Qt::Key_O, Qt::ControlModifier);  // the open dialog, cancelled
  QCOMPARE(h.dialogs().openCount, 1);
  QVERIFY(!h.form().pictureLoaded());
  Type(Qt::Key_E, Qt::ControlModifier);  // Export is not usable without a picture
  QVERIFY(h.dialogs().exportSuggestions.empty());

  h.dialogs().answers.push_back(h.writePicture("photo.png", 300));
  Type(Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(h.dialogs().openCount, 2);
  QVERIFY(h.form().pictureLoaded());
  QCOMPARE(h.form().conversionCount(), 1);

  Type(Qt::Key_E, Qt::ControlModifier);  // the export dialog, cancelled
  QCOMPARE(h.dialogs().exportSuggestions.size(), std::size_t{1});

  Type(Qt::Key_Q, Qt::ControlModifier);
  QVERIFY(!h.form().isVisible());
  QCOMPARE(h.form().conversionCount(), 1);
}

int RunKeysTests(int argc, char** argv) {
  KeysTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "keys_test.moc"
