// One scroll step in the window, offscreen: the conversion of the whole 240-line window plus
// updating both views, the labels and the status panels, as an arrow click on the scroll bar
// does it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <chrono>
#include <memory>
#include <string>

#include "bench_shared.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

namespace chromaline::bench {

namespace {

// Answers the open dialog with the benchmark's picture; no other dialog is expected.
class PickPicture : public ui::Dialogs {
 public:
  explicit PickPicture(QString file) : file_(std::move(file)) {}
  std::optional<QString> openPicture(QWidget*, const QString&) override { return file_; }
  void warning(QWidget*, const QString&, const QString&) override {}
  void error(QWidget*, const QString&) override {}

 private:
  QString file_;
};

QApplication& App(int argc, char** argv) {
  static int appArgc = argc;
  static QApplication app(appArgc, argv);
  return app;
}

void BM_ScrollStep(benchmark::State& state, const Config& c, int height) {
  const QString picture = QString::fromStdString(Files().pictures.at(height).string());
  const auto out = Files().dir.path() / "window";
  std::filesystem::create_directories(out);
  QDir::setCurrent(QString::fromStdString(out.string()));

  ui::TForm1 form(std::make_unique<PickPicture>(picture));
  form.show();
  form.F1Click(nullptr);
  const Settings wanted = SettingsOf(c);
  if (wanted.automatic) form.findChild<QAction*>("automatic")->trigger();
  if (!wanted.cpu6502()) form.findChild<QAction*>("cpu65816")->trigger();
  if (wanted.DistanceMode == 2) form.findChild<QAction*>("difCIE")->trigger();
  if (wanted.PixelMode == PixelModes::kNineColours) form.findChild<QAction*>("gr10")->trigger();
  if (!(form.settings() == wanted)) state.SkipWithError("window settings differ from the run's");

  QScrollBar* bar = form.findChild<QScrollArea*>("ScrollBox1")->verticalScrollBar();
  bool down = true;
  const int before = form.conversionCount();
  double paintNs = 0;
  for (auto _ : state) {
    // Down and up in turn, so the window stays at the top of the picture like the engine run.
    bar->triggerAction(down ? QAbstractSlider::SliderSingleStepAdd
                            : QAbstractSlider::SliderSingleStepSub);
    const auto t0 = std::chrono::steady_clock::now();
    QApplication::processEvents();
    paintNs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    down = !down;
  }
  // Exactly one conversion a step, or the comparison with the engine's run is meaningless.
  state.counters["paint_ms"] = paintNs * 1000 / state.iterations();
  state.counters["runs_per_step"] = static_cast<double>(form.conversionCount() - before) /
                                    static_cast<double>(state.iterations());
}

}  // namespace

void RegisterWindowBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  App(argc, argv);
  for (int height : {240, 1600}) {
    for (const Config& c : Configs()) {
      if (c.name != "default" && c.name != "auto") continue;
      const std::string name = "window/" + c.name + "/" + std::to_string(height);
      benchmark::RegisterBenchmark(name.c_str(), BM_ScrollStep, c, height)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace chromaline::bench
