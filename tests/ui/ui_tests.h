#pragma once
// The window's test classes, run one after another by the test binary's main.

namespace chromaline::test {

int RunMainWindowTests(int argc, char** argv);
int RunCommandsTests(int argc, char** argv);
int RunConversionTests(int argc, char** argv);
int RunScrollTests(int argc, char** argv);
int RunOpenTests(int argc, char** argv);
int RunKeysTests(int argc, char** argv);
int RunExportTests(int argc, char** argv);
int RunPaletteFileTests(int argc, char** argv);
int RunPreparationTests(int argc, char** argv);
int RunRefineWindowTests(int argc, char** argv);
int RunResponsiveTests(int argc, char** argv);

}  // namespace chromaline::test
