// One scroll step in the window, offscreen: the conversion of the whole 240-line window plus
// updating both views, the labels and the status panels, as an arrow click on the scroll bar
// does it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <fstream>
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

// The process's resident memory now, in MB.
double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1 << 20);
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// 100 arrow-key steps down the 1600-line picture as fast as the window takes them, with Refine
// on or off: the time the window is busy with them (`steps_ms`), then until every refine thread
// has ended, the wanted last one included (`settle_ms`); the processor time of both and the
// memory grown. With Refine on, the steps must not take longer than with it off: a stale refine
// is dropped at once instead of competing with the next step.
void BM_HundredSteps(benchmark::State& state, bool refine) {
  const QString picture = QString::fromStdString(Files().pictures.at(1600).string());
  const auto out = Files().dir.path() / "window_steps";
  std::filesystem::create_directories(out);
  QDir::setCurrent(QString::fromStdString(out.string()));

  ui::TForm1 form(std::make_unique<PickPicture>(picture));
  form.show();
  form.F1Click(nullptr);
  if (refine) form.findChild<QAction*>("picture_refine")->trigger();
  const auto settle = [&form] {
    while (form.refineBusy()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  settle();
  QScrollBar* bar = form.findChild<QScrollArea*>("ScrollBox1")->verticalScrollBar();
  const double rssBefore = ResidentMb();
  double stepsMs = 0, settleMs = 0, cpu = 0, rssPeak = rssBefore;
  int runs = 0;
  for (auto _ : state) {
    bar->setValue(0);
    settle();
    const int before = form.conversionCount();
    const double cpu0 = ProcessorSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int step = 0; step < 100; ++step) {
      bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      QApplication::processEvents();
      rssPeak = std::max(rssPeak, ResidentMb());
    }
    const auto t1 = std::chrono::steady_clock::now();
    settle();
    const auto t2 = std::chrono::steady_clock::now();
    cpu += ProcessorSeconds() - cpu0;
    stepsMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    settleMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    runs += form.conversionCount() - before;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["steps_ms"] = stepsMs / n;
  state.counters["settle_ms"] = settleMs / n;
  state.counters["cpu_s"] = cpu / n;
  state.counters["rss_grown_mb"] = rssPeak - rssBefore;
  state.counters["runs"] = runs / n;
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
  for (const bool refine : {false, true}) {
    const std::string name = std::string("window/100_steps/") + (refine ? "refine" : "one_pass");
    benchmark::RegisterBenchmark(name.c_str(), BM_HundredSteps, refine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
}

}  // namespace chromaline::bench
