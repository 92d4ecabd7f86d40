// Measures the preparation of pictures of any format: a 12-megapixel JPEG prepared to 320
// across with Floyd-Steinberg against libvips decoding the same file at the same
// shrink-on-load scale alone, a 1024 x 768 PNG prepared and converted, and one step of the
// window's preparation panel. Prints the figures, the ratio and whether each target is met.
// libvips decodes and resamples on worker threads, so CPU time is measured for the whole
// process.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vips/vips8>

#include "convert/conversion_run.h"
#include "prepare/live_preparation.h"
#include "prepare/prepared_picture.h"
#include "recording_reporter.h"
#include "support/png_fixtures.h"
#include "support/run_picture.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline::bench {

namespace {

namespace fs = std::filesystem;

// The members are initialized in the order they are declared and before the constructor body runs,
// so `dir` has to stay first: the three paths are built from it. It is also destroyed last.
struct Files {
  Files() {
    test::WriteBytes(jpeg, test::Encode(test::PhotoLike(4000, 3000), ".jpg"));
    test::WriteBytes(png, test::Encode(test::PhotoLike(1024, 768, 2), ".png"));
    fs::create_directories(out);
  }
  test::TempDir dir;
  fs::path jpeg = dir / "photo_4000x3000.jpg";
  fs::path png = dir / "photo_1024x768.png";
  fs::path out = dir / "out";
};

// Built at the first call and kept until the process exits, so the benchmarks share one set of
// files and the encoding is paid for once.
Files& TheFiles() {
  static Files files;
  return files;
}

PrepareSettings FloydSteinberg() {
  PrepareSettings p;
  p.dither = DitherKind::FloydSteinberg;
  return p;
}

// The floor that BM_PrepareJpeg is compared with. The shrink comes from LoadShrink with the same
// dither settings and the default pixel mask, so both sides should decode at one scale; a shrink
// of 8, for example, would turn 4000 x 3000 into 500 x 375. It is worked out before the loop and
// reported as a counter.
void BM_DecodeJpegAtLoadShrink(benchmark::State& state) {
  const fs::path& jpeg = TheFiles().jpeg;
  const int shrink = LoadShrink(ReadPictureHeader(jpeg), FloydSteinberg(), Settings{}.PixelMask);
  state.counters["shrink"] = shrink;
  for (auto _ : state) {
    const vips::VImage image = vips::VImage::new_from_file(
        jpeg.c_str(),
        vips::VImage::option()->set("shrink", shrink)->set("access", VIPS_ACCESS_SEQUENTIAL));
    std::size_t size = 0;
    // libvips is lazy: opening the file reads little more than its header, and asking for the
    // pixels is what runs the decoder. Without this call the loop would time almost nothing. The
    // buffer belongs to the caller, hence the g_free.
    void* pixels = image.write_to_memory(&size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
  }
}

void BM_PrepareJpeg(benchmark::State& state) {
  const Settings settings;
  for (auto _ : state) {
    const PreparedPicture p = PreparePicture(TheFiles().jpeg, FloydSteinberg(), settings);
    benchmark::DoNotOptimize(p.pixels.data());
  }
}

// Each iteration starts from a cleared preview and default settings, both set up while the clock
// is stopped. The time covers reading the file, preparing it, wrapping it as a PNG picture and the
// conversion run.
void BM_PreparePngAndConvert(benchmark::State& state, PrepareSettings prep) {
  auto preview = std::make_unique<PreviewBitmap>();
  for (auto _ : state) {
    state.PauseTiming();
    preview->Clear();
    Settings settings;
    state.ResumeTiming();
    const PreparedPicture p = PreparePicture(TheFiles().png, prep, settings);
    const RunResult r =
        test::RunPicture(settings, {ToPngPicture(p), "photo.png"}, 0, TheFiles().out, *preview);
    benchmark::DoNotOptimize(r.matchedPixels);
  }
}

// One step of the window's preparation panel: a tone setting let go, the kept picture reduced
// again and the window in view converted from memory.
void BM_LiveToneStep(benchmark::State& state, PrepareSettings prep) {
  // The preview and the live preparation are set up once, outside the loop, so opening the file is
  // not part of a step's time.
  auto preview = std::make_unique<PreviewBitmap>();
  Settings settings;
  LivePreparation live(TheFiles().png, prep, settings);
  for (auto _ : state) {
    state.PauseTiming();
    preview->Clear();
    // Switches brightness between 10 and 0, so each Update gets a value different from the one
    // before and has a real change to apply.
    prep.brightness = prep.brightness == 0 ? 10 : 0;
    state.ResumeTiming();
    live.Update(prep, settings);
    const RunResult r =
        test::RunPicture(settings, {live.png(), "photo.png"}, 0, TheFiles().out, *preview);
    benchmark::DoNotOptimize(r.matchedPixels);
  }
}

// The heavy case for the panel: 1600 lines is more than twice the 768 of the PNG it is used with,
// and error diffusion comes on top.
PrepareSettings TallFloydSteinberg() {
  PrepareSettings p = FloydSteinberg();
  p.fit = {FitKind::Height, 1600};
  return p;
}

// Judged on wall-clock time: measure on a quiet machine.
int PrintTargets(const std::map<std::string, Times>& times) {
  int missed = 0;
  const auto find = [&](const char* name) {
    const auto it = times.find(name);
    return it == times.end() ? Times{} : it->second;
  };
  const Times prepare = find("prepare/jpeg_4000x3000_floyd");
  const Times decode = find("floor/jpeg_4000x3000_decode_at_load_shrink");
  // The ratio needs both times, so running just one of the pair prints nothing. A ratio of exactly
  // 2.0 still passes: 100 ms against 50 ms is met, while 105 ms gives 2.10 and counts as missed.
  if (prepare.real > 0 && decode.real > 0) {
    const double ratio = prepare.real / decode.real;
    missed += ratio <= 2.0 ? 0 : 1;
    std::printf(
        "\nJPEG 4000 x 3000: prepared in %.1f ms (cpu %.1f), decoded alone in %.1f ms "
        "(cpu %.1f): ratio %.2f, target 2.00%s\n",
        prepare.real, prepare.cpu, decode.real, decode.cpu, ratio, ratio <= 2.0 ? "" : "  MISSED");
  }
  const Times png = find("prepare_convert/png_1024x768");
  if (png.real > 0) {
    missed += png.real < 60.0 ? 0 : 1;
    std::printf("PNG 1024 x 768: prepared and converted in %.1f ms (cpu %.1f), target 60 ms%s\n",
                png.real, png.cpu, png.real < 60.0 ? "" : "  MISSED");
  }
  const Times live = find("live/tone_step_240_lines");
  if (live.real > 0) {
    // One frame at 60 Hz, about 16.67 ms. The comparison uses unrounded values, so a step of 16.68
    // ms is missed although both figures print as 16.7.
    constexpr double kFrameMs = 1000.0 / 60.0;
    missed += live.real < kFrameMs ? 0 : 1;
    std::printf(
        "Panel step, 240 lines: prepared again and converted in %.1f ms (cpu %.1f), "
        "target one frame, %.1f ms%s\n",
        live.real, live.cpu, kFrameMs, live.real < kFrameMs ? "" : "  MISSED");
  }
  // Printed for information: it has no target and leaves the count alone.
  const Times tall = find("live/tone_step_1600_lines_floyd");
  if (tall.real > 0) {
    std::printf("Panel step, 1600 lines with Floyd-Steinberg: %.1f ms (cpu %.1f)\n", tall.real,
                tall.cpu);
  }
  return missed;
}

}  // namespace

// Real time decides how many iterations run and process CPU time is recorded beside it, since work
// on other threads would not show in the calling thread's own CPU time. The millisecond unit
// matches the targets in PrintTargets.
void RegisterPrepareBenchmarks() {
  benchmark::RegisterBenchmark("floor/jpeg_4000x3000_decode_at_load_shrink",
                               BM_DecodeJpegAtLoadShrink)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RegisterBenchmark("prepare/jpeg_4000x3000_floyd", BM_PrepareJpeg)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RegisterBenchmark("prepare_convert/png_1024x768", BM_PreparePngAndConvert,
                               PrepareSettings{})
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  // PrintTargets does not look this one up, so it has no effect on the exit status.
  benchmark::RegisterBenchmark("prepare_convert/png_1024x768_floyd", BM_PreparePngAndConvert,
                               FloydSteinberg())
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RegisterBenchmark("live/tone_step_240_lines", BM_LiveToneStep, PrepareSettings{})
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
  benchmark::RegisterBenchmark("live/tone_step_1600_lines_floyd", BM_LiveToneStep,
                               TallFloydSteinberg())
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

}  // namespace chromaline::bench

// Initialize takes the library's own flags out of the arguments, and registration has to come
// before the run. The reporter collects the times PrintTargets then judges, and one missed target
// is enough for exit status 1, so a script can tell.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  chromaline::bench::RegisterPrepareBenchmarks();
  chromaline::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int missed = chromaline::bench::PrintTargets(reporter.times);
  benchmark::Shutdown();
  return missed == 0 ? 0 : 1;
}
