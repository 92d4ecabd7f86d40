#include "ui/window_layout.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>

#include "ui/panel_status_bar.h"
#include "ui/scroll_box.h"
#include "ui/stretched_image.h"

namespace chromaline::ui {
namespace {

constexpr int kClientWidth = 1310;
constexpr int kClientHeight = 541;
constexpr int kStatusBarHeight = 25;
const QColor kGrayText(0x80, 0x80, 0x80);

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font(QStringLiteral("Arial Black"));
  font.setPixelSize(15);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setGeometry(geometry);
  return label;
}

}  // namespace

WindowWidgets BuildWindowWidgets(QMainWindow& window) {
  PictureViews views;
  window.setObjectName(QStringLiteral("Form1"));
  window.setWindowTitle(QStringLiteral("ChromaLine " CHROMALINE_VERSION));
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  window.setFont(font);

  auto* client = new QWidget(&window);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(kClientWidth, kClientHeight - kStatusBarHeight);
  QPalette grey = client->palette();
  grey.setColor(QPalette::Window, kGrayText);
  client->setPalette(grey);
  client->setAutoFillBackground(true);
  window.setCentralWidget(client);
  window.setAcceptDrops(true);

  views.scrollBox = new TScrollBox(client);
  views.scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
  views.scrollBox->setGeometry(0, 0, 1308, 484);
  // A 2-pixel frame on each side leaves a client area of 480 pixels, 240 picture rows, so the
  // deepest view of a 1600-line picture starts at row 1360 and ends exactly at its last row.
  // The pictures fit the width, so no horizontal bar may take height from that area either.
  views.scrollBox->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  views.scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // As tall as the tallest picture until one is loaded; a loaded picture then ends the scroll
  // range at its own last window (PictureViews::fitScrollRange).
  auto* pictures = new QWidget;
  pictures->setFixedSize(1284, 3200);
  views.source = new StretchedImage(pictures);
  views.source->setObjectName(QStringLiteral("src_img"));
  views.source->setGeometry(0, 0, 640, 3200);
  views.output = new StretchedImage(pictures);
  views.output->setObjectName(QStringLiteral("Image1"));
  views.output->setGeometry(644, 0, 640, 3200);
  views.scrollBox->setWidget(pictures);
  // Until the first picture shows, the black source view says how to start.
  views.startHint = new QLabel(
      QStringLiteral("Open a picture with File (Ctrl+O), or drop one onto the window.\n\n"
                     "A photo or a drawing of any size and format: Picture > Import picture..."),
      views.source);
  views.startHint->setObjectName(QStringLiteral("start_hint"));
  views.startHint->setGeometry(0, 0, 640, 480);
  views.startHint->setAlignment(Qt::AlignCenter);
  views.startHint->setWordWrap(true);
  views.startHint->setStyleSheet(QStringLiteral("color: #c0c0c0; background: transparent"));
  // One arrow step moves the view by one picture row (two screen pixels).
  views.scrollBox->verticalScrollBar()->setSingleStep(2);

  views.inputLabel = MakeLabel(client, "Label1", QStringLiteral("Input"), QRect(0, 488, 644, 24));
  views.outputLabel =
      MakeLabel(client, "Label2", QStringLiteral("Output"), QRect(646, 488, 660, 24));
  views.outputLabel->setToolTip(
      QStringLiteral("Every conversion writes output.mic, output.rcl, output.mch and "
                     "output_diff.bmp into\n%1")
          .arg(QDir::toNativeSeparators(QDir::currentPath())));
  // The window's mean colour difference belongs to the output view, so it sits under it, left
  // of the centred caption: the status panels' own texts fill their panels. Two lines hold its
  // longest form (both figures, as Refine and the dither give them), broken after "one pass,".
  views.colourDifference = new QLabel(client);
  views.colourDifference->setObjectName(QStringLiteral("colour_difference"));
  views.colourDifference->setGeometry(QRect(650, 486, 212, 28));
  views.colourDifference->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  views.colourDifference->setWordWrap(true);
  views.colourDifference->setToolTip(
      QStringLiteral("How far the output view's colours look from the picture's in this "
                     "window,\non average (CIE76 after a 1-pixel blur of both, so a dither counts "
                     "as the colour the eye mixes):\nlower is closer."));
  // The view's keys scroll it from the start.
  views.scrollBox->setFocus();

  views.statusBar = new PanelStatusBar({646, 50}, &window);
  views.statusBar->setObjectName(QStringLiteral("StatusBar1"));
  views.statusBar->setFixedHeight(kStatusBarHeight);
  window.setStatusBar(views.statusBar);
  // At the right end of the output label's row, so the status panels keep their whole width.
  auto* progress = new QProgressBar(client);
  progress->setObjectName(QStringLiteral("refine_progress"));
  progress->setRange(0, 100);
  progress->setFormat(QStringLiteral("Refining %p %"));
  progress->setGeometry(QRect(1306 - 160, 488, 160, 24));
  progress->hide();

  window.menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  window.menuBar()->setNativeMenuBar(false);
  window.layout()->setSizeConstraint(QLayout::SetFixedSize);
  window.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  return {views, progress};
}

}  // namespace chromaline::ui
