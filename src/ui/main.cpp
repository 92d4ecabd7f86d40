/*
 * Handles the command line, shows the window, hands it the first picture named and runs the event
 * loop until the program quits.
 */
#include <QApplication>
#include <QCommandLineParser>

#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ChromaLine"));
  QApplication::setApplicationVersion(QStringLiteral(CHROMALINE_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Turns pictures into Atari 8-bit raster-colour graphics."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("picture"),
                               QStringLiteral("A picture to open, or to import if File cannot "
                                              "open it as it stands."),
                               QStringLiteral("[picture]"));
  // Ends the process itself for help, version or an unknown option, so the window is not built
  // then.
  parser.process(app);
  chromaline::ui::TForm1 Form1;
  Form1.show();
  // This only queues the opening, which happens once exec runs; further names are ignored.
  if (!parser.positionalArguments().isEmpty()) Form1.OpenNamed(parser.positionalArguments()[0]);
  return QApplication::exec();
}
