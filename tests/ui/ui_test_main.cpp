/*
 * Runs the window's test classes in turn inside one process and adds up their results; a nonzero
 * count doesn't stop the later ones.
 */
#include <QApplication>

#include "ui_tests.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failures = 0;
  for (auto* run : {chromaline::test::RunMainWindowTests, chromaline::test::RunCommandsTests,
                    chromaline::test::RunConversionTests, chromaline::test::RunScrollTests,
                    chromaline::test::RunOpenTests, chromaline::test::RunKeysTests,
                    chromaline::test::RunExportTests, chromaline::test::RunPaletteFileTests,
                    chromaline::test::RunPreparationTests, chromaline::test::RunRefineWindowTests,
                    chromaline::test::RunResponsiveTests}) {
    failures += run(argc, argv);
  }
  // Folded to 0 or 1 because many systems keep eight bits: 256 would read as success.
  return failures == 0 ? 0 : 1;
}
