// The window as it starts: controls, menu tree, actions and their start states.

#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

#include "app/commands.h"
#include "photo_files.h"
#include "ui/panel_status_bar.h"
#include "ui/stretched_image.h"
#include "ui_tests.h"
#include "window_harness.h"

namespace chromaline::test {

// Qt Test slots that pin down how the main window starts and reacts to its first commands: its
// layout, its menu tree, the state and properties of its actions, and the opening of a picture
// named from outside. Each slot builds a fresh WindowHarness, so no setting or picture carries
// over from one slot to the next. The slots find widgets and actions by object name, trigger
// actions directly, and then read the widgets, settings() or what the harness's dialogs recorded.
// Expected menus, captions and sizes are written out literally, so a deliberate change to the
// window has to be made here as well.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsWithOnlyFileUsable();
  void startsWithDefaultChecksAndBlackViews();
  void hasFixedLayout();
  void menuTreeHoldsEveryItemInOrder();
  void actionsCarryTagsGroupsAndCategories();
  void radioGroupsKeepExactlyOneChecked();
  void outputLabelNamesTheFolderTheFilesGoTo();
  void aboutNamesTheVersion();
  void pictureNamedToTheProgramOpensOrImports();
};

void MainWindowTest::startsWithOnlyFileUsable() {
  WindowHarness h;
  QVERIFY(h.isEnabled("F1"));
  for (const char* menu : kSettingMenuNames) QVERIFY2(!h.isEnabled(menu), menu);
  // Before a picture is loaded the settings are held back by their menus alone: each command's own
  // action is enabled even though the menu around it is not.
  for (const app::Command& spec : app::kCommands) {
    // The temporary std::string supplies a terminated name and lives until the end of the full
    // expression, which covers the lookup.
    QVERIFY2(h.action(std::string(spec.id).c_str())->isEnabled(), spec.id.data());
  }
  QVERIFY(!h.form().pictureLoaded());
}

void MainWindowTest::startsWithDefaultChecksAndBlackViews() {
  WindowHarness h;
  const QStringList expected = {"pal_twr", "bkg_const", "gr15",  "gedm",
                                "cpu6502", "tune_3m",   "difYUV"};
  QStringList checked;
  for (const app::Command& spec : app::kCommands) {
    if (h.action(std::string(spec.id).c_str())->isChecked()) {
      // The length is passed along with the pointer, so the id needs no terminating null here.
      checked << QString::fromLatin1(spec.id.data(), spec.id.size());
    }
  }
  // Equal sizes plus the contains() checks make the two sets equal whatever their order: seven
  // different expected names found in a list of seven leave no room for an eighth checked action.
  QCOMPARE(checked.size(), expected.size());
  for (const QString& name : expected) QVERIFY2(checked.contains(name), qPrintable(name));
  QVERIFY(!h.action("pal_save")->isCheckable());
  QVERIFY(h.form().settings() == Settings{});

  QVERIFY(IsBlack(h.view("src_img")));
  QVERIFY(IsBlack(h.view("Image1")));
  QCOMPARE(h.labelText("Label1"), QStringLiteral("Input"));
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output"));
  QVERIFY(h.form().windowTitle().startsWith(QStringLiteral("ChromaLine ")));
  // The compiler joins adjacent literals, so CHROMALINE_VERSION has to be a string literal itself.
  // Comparing the whole title also rules out any text after the version.
  QCOMPARE(h.form().windowTitle(), QStringLiteral("ChromaLine " CHROMALINE_VERSION));
}

void MainWindowTest::hasFixedLayout() {
  WindowHarness h;
  h.form().show();
  // Geometry is read only after the window is exposed, since Qt may not have laid out the widgets
  // of a window that was never shown.
  QVERIFY(QTest::qWaitForWindowExposed(&h.form()));
  QWidget* client = h.form().centralWidget();
  QCOMPARE(client->width(), 1310);
  // The 541 pixels cover the central widget and the status bar together; the menu bar is not part
  // of the sum.
  QCOMPARE(client->height() + h.form().statusBar()->height(), 541);
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  QCOMPARE(h.form().minimumSize(), h.form().maximumSize());

  QCOMPARE(h.scrollBox()->geometry(), QRect(0, 0, 1308, 484));
  // A picture row is two pixels high on screen, so one step of the bar moves the view by exactly
  // one row.
  QCOMPARE(h.scrollBox()->verticalScrollBar()->singleStep(), 2);
  auto* source = h.form().findChild<ui::StretchedImage*>(QStringLiteral("src_img"));
  auto* output = h.form().findChild<ui::StretchedImage*>(QStringLiteral("Image1"));
  QCOMPARE(source->geometry(), QRect(0, 0, 640, 3200));
  QCOMPARE(output->geometry(), QRect(644, 0, 640, 3200));
  // The picture keeps its own 320 by 1600 pixels while the widget is 640 by 3200, so both
  // directions are stretched by two.
  QCOMPARE(source->picture().size(), QSize(320, 1600));
  // The range depends on the viewport, not on the 484 pixels of the whole box: a viewport 480 high
  // would give 3200 - 480 = 2720.
  QCOMPARE(h.scrollBox()->verticalScrollBar()->maximum(),
           3200 - h.scrollBox()->viewport()->height());

  for (const char* name : {"Label1", "Label2"}) {
    auto* label = h.form().findChild<QLabel*>(QString::fromLatin1(name));
    // family() returns the name that was asked for, so this holds on machines without the font
    // too.
    QCOMPARE(label->font().family(), QStringLiteral("Arial Black"));
    // pixelSize() is -1 for a font sized in points, so the labels must set their size in pixels.
    QCOMPARE(label->font().pixelSize(), 15);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
  }
  QCOMPARE(h.form().findChild<QLabel*>(QStringLiteral("Label1"))->geometry(),
           QRect(0, 488, 644, 24));
  QCOMPARE(h.form().findChild<QLabel*>(QStringLiteral("Label2"))->geometry(),
           QRect(646, 488, 660, 24));
  auto* status = h.form().findChild<ui::PanelStatusBar*>(QStringLiteral("StatusBar1"));
  const QRect panel0 = status->findChild<QLabel*>(QStringLiteral("Panel0"))->geometry();
  const QRect panel1 = status->findChild<QLabel*>(QStringLiteral("Panel1"))->geometry();
  QCOMPARE(panel0.width(), 646);
  // QRect::right() is left + width - 1, so a panel that starts directly after the first one passes
  // and an overlap of one pixel fails.
  QVERIFY(panel1.left() > panel0.right());
  QVERIFY(panel1.width() >= 50);

  // Long status texts are cut, the window keeps its size.
  const QSize size = h.form().size();
  status->setPanelText(0, QString(400, 'x'));
  status->setPanelText(1, QString(400, 'x'));
  // Layout requests are posted as events; without handling them here the size would be compared
  // before a longer text could have had any effect.
  QCoreApplication::processEvents();
  QCOMPARE(h.form().size(), size);
}

void MainWindowTest::aboutNamesTheVersion() {
  WindowHarness h;
  h.action("help_about")->trigger();
  QCOMPARE(h.dialogs().abouts.size(), std::size_t{1});
  QCOMPARE(h.dialogs().abouts[0].caption, QStringLiteral("About ChromaLine"));
  QVERIFY(h.dialogs().abouts[0].text.startsWith(QStringLiteral("ChromaLine " CHROMALINE_VERSION)));
}

// As a desktop passes a picture: a PNG the loader takes is opened as File opens it, anything
// else is imported.
void MainWindowTest::pictureNamedToTheProgramOpensOrImports() {
  {
    // The inner scope destroys the first window before the second harness is built. A harness's
    // folder is also the working folder of the process, which two of them could not share.
    WindowHarness h;
    h.form().OpenNamed(h.writePicture("plain.png", 300));
    // QTRY_COMPARE runs the event loop until the value matches or a timeout passes, so the
    // conversion need not be finished when OpenNamed returns.
    QTRY_COMPARE(h.form().conversionCount(), 1);
    QCOMPARE(h.labelText("Label1"), QStringLiteral("plain.png"));
    // No panel means the PNG was opened directly; the JPEG below has to bring the panel up.
    QVERIFY(!h.panel());
  }
  WindowHarness h;
  const std::filesystem::path jpeg = h.dir() / "photo.jpg";
  WritePhoto(jpeg, 400, 300);
  h.form().OpenNamed(QString::fromStdString(jpeg.string()));
  QTRY_VERIFY(h.panel());
  QCOMPARE(h.labelText("Label1"), QStringLiteral("photo.jpg"));
  QVERIFY(h.action("picture_refine")->isChecked());
  QVERIFY(h.dialogs().errors.empty());
  // The name went straight to the window, without the open dialog being asked.
  QCOMPARE(h.dialogs().openCount, 0);
}

void MainWindowTest::menuTreeHoldsEveryItemInOrder() {
  WindowHarness h;
  // An item bound to an action is shown as "item=action"; hidden items end in "(hidden)".
  const auto describe = [](QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions()) {
      // A submenu is listed by the name of its menu, because the action that stands for it belongs
      // to that menu.
      QString text = a->menu() ? a->menu()->objectName() : a->objectName();
      // The menuItem property holds the item's name in the menu, which differs from the action's:
      // cpu6502 with the property CPU65021 becomes "CPU65021=cpu6502". Actions without it appear
      // under their object name alone, such as pal_file.
      if (a->property("menuItem").isValid()) {
        text = a->property("menuItem").toString() + "=" + a->objectName();
      }
      if (!a->isVisible()) text += "(hidden)";
      items << text;
    }
    return items.join(' ');
  };
  QStringList top;
  for (QAction* a : h.form().menuBar()->actions()) {
    top << (a->menu() ? a->menu()->objectName() + ":" + a->text()
                      : a->objectName() + ":" + a->text());
  }
  QCOMPARE(top.join(' '),
           QStringLiteral("F1:File Mode1:Mode Palette1:Palette CPU1:CPU Background1:Background "
                          "Raster1:Raster Offset1:Offset picture_menu:Picture help_menu:Help"));
  QCOMPARE(describe(h.menu("Mode1")),
           QStringLiteral("Pixel2x1Graphics151=gr15 Pixel4x1Graphics101=gr10 Pixel4x116G1=gr9 N3 "
                          "GED1=gedp DLI1=dli GED2=gedm PGR1=pgr"));
  QCOMPARE(describe(h.menu("Palette1")),
           QStringLiteral("Vexmoor1=pal_vexmoor Kestrix1=pal_kestrix TWR1=pal_twr "
                          "Brennet1=pal_brennet Pellum1=pal_pellum Harrowin1=pal_harrowin "
                          "Real1=pal_real Quillan1=pal_quillan Zenthor1=pal_zenthor N1 "
                          "Colordistance1 Save1(hidden) pal_file"));
  QCOMPARE(h.menu("Colordistance1")->title(), QStringLiteral("Color distance"));
  QCOMPARE(describe(h.menu("Colordistance1")),
           QStringLiteral("YUV1=difYUV CIE761=difCIE Euclid1=difEUC"));
  QCOMPARE(describe(h.menu("CPU1")), QStringLiteral("CPU65021=cpu6502 CPU65816Rapidus1=cpu65816"));
  QCOMPARE(describe(h.menu("Background1")), QStringLiteral("Constant1=bkg_const"));
  QCOMPARE(describe(h.menu("Raster1")),
           QStringLiteral("ReloadAllcolorregisteratnextline1=raster_reload "
                          "Predication1=raster_predication"));
  QCOMPARE(describe(h.menu("Offset1")),
           QStringLiteral("tune3m1=tune_3m tune2m1=tune_2m tune1m1=tune_1m tune01=tune_0 "
                          "tune1p1=tune_1p tune2p1=tune_2p N2 Auto1(hidden)"));

  // The hidden "Save" item starts nothing; the hidden "Auto" item stands for `automatic`.
  QAction* save = h.action("Save1");
  QCOMPARE(save->text(), QStringLiteral("Save"));
  save->trigger();
  QVERIFY(!h.fileExists("atari.pal"));
  h.action("Auto1")->trigger();
  QVERIFY(h.form().settings().automatic);
  // The action triggered was Auto1, so the check mark here shows that the command reached the
  // separate automatic action and not just the setting.
  QVERIFY(h.action("automatic")->isChecked());
  QVERIFY(h.action("automatic")->isEnabled());
  QCOMPARE(h.action("pal_file")->text(), QStringLiteral("Palette file..."));
  QVERIFY(!h.action("pal_file")->isCheckable());
  // No item of the menus above has a key; the Picture menu, added after them, has its own.
  QCOMPARE(describe(h.menu("picture_menu")),
           QStringLiteral("picture_export picture_import picture_preparation picture_separator "
                          "picture_refine dither_menu"));
  QCOMPARE(describe(h.menu("dither_menu")),
           QStringLiteral("dither_none dither_floyd dither_atkinson dither_bayer4"));
  QCOMPARE(describe(h.menu("help_menu")), QStringLiteral("help_about"));
  QCOMPARE(h.action("picture_export")->text(), QStringLiteral("Export..."));
  QCOMPARE(h.action("picture_import")->text(), QStringLiteral("Import picture..."));
  QCOMPARE(h.action("picture_preparation")->text(), QStringLiteral("Preparation..."));
  // findChildren descends through the whole tree below the form, so actions in submenus are
  // covered as well.
  for (QAction* a : h.form().findChildren<QAction*>()) {
    if (a->objectName() == QStringLiteral("picture_export")) continue;
    QVERIFY(a->shortcut().isEmpty());
  }
}

void MainWindowTest::actionsCarryTagsGroupsAndCategories() {
  WindowHarness h;
  struct Expected {
    const char* name;
    const char* caption;
    const char* category;
    int tag;
    // Zero stands for an action outside any QActionGroup, which the loop below compares with
    // actionGroup().
    int group;
  };
  // A sample from every group, including the tags that do not follow menu order.
  const Expected cases[] = {
      {"pal_vexmoor", "Vexmoor", "Palette", 1, 2},
      {"pal_kestrix", "Kestrix", "Palette", 7, 2},
      {"pal_real", "Real", "Palette", 9, 2},
      {"pal_save", "Save", "Palette", 0, 0},
      {"bkg_const", "Solid color", "Background", 0, 0},
      {"raster_reload", "Restart at next line", "Raster", 0, 0},
      {"gr10", "Pixel 4x1- 9C", "Mode", 0, 7},
      {"gr9", "Pixel 4x1 - 16G", "Mode", 0, 7},
      {"gedp", "GED+", "Mode", 1, 3},
      {"pgr", "PGR", "Mode", 4, 3},
      {"cpu65816", "65816 Rapidus", "CPU", 0, 5},
      {"tune_3m", "+0 cycle", "Tune", 1, 4},
      {"tune_2p", "+5 cycle", "Tune", 6, 4},
      {"automatic", "Auto", "Tune", 0, 0},
      {"difEUC", "Euclid", "Distance", 3, 6},
  };
  for (const Expected& e : cases) {
    QAction* a = h.action(e.name);
    QCOMPARE(a->text(), QString::fromLatin1(e.caption));
    QCOMPARE(a->property("category").toString(), QString::fromLatin1(e.category));
    QCOMPARE(a->property("tag").toInt(), e.tag);
    // The tag is kept twice, as a property and as the action's data, and the two must agree.
    QCOMPARE(a->data().toInt(), e.tag);
    QCOMPARE(a->property("group").toInt(), e.group);
    QCOMPARE(a->actionGroup() != nullptr, e.group != 0);
  }
  // Only direct children count, so actions owned by menus or other objects do not enter the total.
  QCOMPARE(h.form()
               .findChild<QObject*>(QStringLiteral("ActionManager1"))
               ->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)
               .size(),
           32);
}

void MainWindowTest::radioGroupsKeepExactlyOneChecked() {
  WindowHarness h;
  h.action("difCIE")->trigger();
  QVERIFY(h.action("difCIE")->isChecked());
  QVERIFY(!h.action("difYUV")->isChecked());
  h.action("difCIE")->trigger();  // the checked one stays checked
  QVERIFY(h.action("difCIE")->isChecked());
  // The setting must follow the check mark and survive the second trigger: difCIE stands for 2.
  QCOMPARE(h.form().settings().DistanceMode, 2);
  // bkg_const starts checked, so the first trigger clears it and the second sets it again.
  h.action("bkg_const")->trigger();  // outside a group: toggles
  QVERIFY(!h.action("bkg_const")->isChecked());
  h.action("bkg_const")->trigger();
  QVERIFY(h.action("bkg_const")->isChecked());
}

void MainWindowTest::outputLabelNamesTheFolderTheFilesGoTo() {
  WindowHarness h;  // the working folder is the harness's own
  // Both sides are made canonical because a temporary folder may be reached through a symbolic
  // link, and the same folder would then have two spellings.
  const QString folder = QDir(QString::fromStdString(h.dir().path().string())).canonicalPath();
  QCOMPARE(QDir::current().canonicalPath(), folder);
  QCOMPARE(h.form().findChild<QLabel*>(QStringLiteral("Label2"))->toolTip(),
           QStringLiteral("Every conversion writes output.mic, output.rcl, output.mch and "
                          "output_diff.bmp into\n") +
               QDir::toNativeSeparators(QDir::currentPath()));
  // The folder appears in the tooltip only; the label's text stays as it was at the start.
  QCOMPARE(h.labelText("Label2"), QStringLiteral("Output"));
}

// qExec runs the private slots in order of declaration and returns nonzero if any of them fails,
// which is passed on to the caller.
int RunMainWindowTests(int argc, char** argv) {
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace chromaline::test

#include "main_window_test.moc"
