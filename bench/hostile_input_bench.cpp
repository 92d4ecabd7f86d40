// Measures how long the built tool takes, and how much memory it holds at its peak, to prepare
// or to refuse hostile and oversize inputs: header bombs, a TIFF of 390,625 tiles over one
// tile, TIFFs of 1000 and 1001 pages, the largest pictures each decoder may take within its
// budget, and an endless device. Each case is `chromaline-cli prepare FILE out.png` in a child
// process, so process start, libvips' start and every allocation are counted. Prints a table
// and whether every input under 16 MB ended within 2 s and 256 MB.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/bomb_pictures.h"
#include "support/hostile_pictures.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline::bench {

namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The tool's arguments for an input: by default `prepare INPUT out.png`.
using Arguments = std::function<std::vector<std::string>(const fs::path& input)>;

struct Case {
  std::string name;
  std::function<Bytes()> make;  // none: `path` names the input
  fs::path path;
  Arguments args = {};  // none: prepare the input
};

struct Outcome {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the tool, on all its threads
  double peakMb = 0;
  int status = -1;
  std::uintmax_t size = 0;  // of the input file, 0 for a device
};

std::map<std::string, Outcome>& Outcomes() {
  static std::map<std::string, Outcome> outcomes;
  return outcomes;
}

test::TempDir& Dir() {
  static test::TempDir dir;
  return dir;
}

vips::VOption* Interlaced() { return vips::VImage::option()->set("interlace", true); }

// A flat picture: the cheapest to store, the dearest to decode for its size.
vips::VImage Flat(int width, int height) {
  return test::Flat(width, height, MakeColor(90, 140, 200));
}

Bytes BigGifScreen(std::uint16_t width, std::uint16_t height) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0,  0,
               0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D',  1,    0,    ';'};
  gif[6] = std::uint8_t(width);
  gif[7] = std::uint8_t(width >> 8);
  gif[8] = std::uint8_t(height);
  gif[9] = std::uint8_t(height >> 8);
  return gif;
}

// A small lossless WebP: the frame of an animated one.
Bytes Frame() {
  return test::Encode(Flat(16, 16), ".webp", vips::VImage::option()->set("lossless", true));
}

// `megabytes` MiB that start with the PNG signature (or another).
Bytes Signed(std::size_t megabytes,
             const Bytes& signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) {
  Bytes bytes(megabytes << 20, 0);
  std::copy(signature.begin(), signature.end(), bytes.begin());
  return bytes;
}

Bytes SmallPngThenZeros() {
  Bytes bytes = test::EncodePng(test::IndexedSpec(320, 4, test::GreyPalette(16)));
  bytes.resize(bytes.size() + (std::size_t{250} << 20), 0);
  return bytes;
}

// The plain conversion of the input.
std::vector<std::string> PlainRun(const fs::path& input) {
  return {"-o", (Dir() / "plain").string(), input.string()};
}

// Eight copies of the input, prepared and converted with -j 8.
std::vector<std::string> EightAtOnce(const fs::path& input) {
  std::vector<std::string> args = {"-j", "8", "--prepare", "-o", (Dir() / "eight").string()};
  for (int i = 1; i <= 8; ++i) {
    const fs::path copy = Dir() / ("copy" + std::to_string(i) + ".png");
    if (!fs::exists(copy)) fs::create_hard_link(input, copy);
    args.push_back(copy.string());
  }
  return args;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"tiff_390625_tiles_over_one", [] { return test::TiledBomb(); }, {}},
      {"tiff_8100_tiles_over_one_10000x10000",
       [] { return test::TiledBomb(10000, 10000, 112); },
       {}},
      {"tiff_16384_strips_over_one_6000x16384", [] { return test::StripBomb(6000, 16384); }, {}},
      {"tiff_20000_strips_over_one", [] { return test::StripBomb(5000, 20000); }, {}},
      {"tiff_1001_pages", [] { return test::ManyPages(1001); }, {}},
      {"tiff_1000_pages", [] { return test::ManyPages(1000); }, {}},
      {"png16_interlaced_10000_header", test::InterlacedSixteenBitBomb, {}},
      {"jpeg_progressive_10000_header", test::ProgressiveJpegBomb, {}},
      {"gif_screen_8000_one_pixel", [] { return BigGifScreen(8000, 8000); }, {}},
      {"png_flat_10000x10000", [] { return test::Encode(Flat(10000, 10000), ".png"); }, {}},
      {"png_interlaced_flat_9000x9000",
       [] { return test::Encode(Flat(9000, 9000), ".png", Interlaced()); },
       {}},
      {"jpeg_flat_10000x10000", [] { return test::Encode(Flat(10000, 10000), ".jpg"); }, {}},
      {"jpeg_progressive_flat_9000x9000",
       [] { return test::Encode(Flat(9000, 9000), ".jpg", Interlaced()); },
       {}},
      {"tiff_deflate_flat_10000x10000",
       [] {
         return test::Encode(
             Flat(10000, 10000), ".tif",
             vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE));
       },
       {}},
      {"tiff_deflate_flat_10000x10000_80px_tiles",
       [] {
         return test::Encode(Flat(10000, 10000), ".tif",
                             vips::VImage::option()
                                 ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
                                 ->set("tile", true)
                                 ->set("tile_width", 80)
                                 ->set("tile_height", 80));
       },
       {}},
      {"webp_flat_7000x7000", [] { return test::Encode(Flat(7000, 7000), ".webp"); }, {}},
      {"png16_rgba_10000x10000_zeros", [] { return test::SixteenBitRgbaBomb(); }, {}},
      {"tiff_lzw_flat_10000x10000",
       [] {
         return test::Encode(
             Flat(10000, 10000), ".tif",
             vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW));
       },
       {}},
      {"tiff_lzw_flat_10000x10000_grey",
       [] {
         return test::Encode(
             Flat(10000, 10000).extract_band(0), ".tif",
             vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW));
       },
       {}},
      {"tiff_g4_white_10000x10000", [] { return test::WhiteFaxTiff(10000, 10000); }, {}},
      {"gif_uniform_6900x6900", [] { return test::UniformGif(6900, 6900); }, {}},
      {"webp_animated_7000x7000_2000_frames",
       [] { return test::AnimatedWebP(7000, 7000, 2000, Frame(), 16); },
       {}},
      {"dev_zero", nullptr, "/dev/zero"},
      // Near the 256 MB a file may have: read as they are decoded, never held whole.
      {"png_signature_250MB_plain", [] { return Signed(250); }, {}, PlainRun},
      {"png_signature_250MB", [] { return Signed(250); }, {}},
      {"jpeg_signature_250MB_plain",
       [] {
         return Signed(250, {0xFF, 0xD8, 0xFF, 0xE0});
       },
       {},
       PlainRun},
      {"jpeg_signature_250MB",
       [] {
         return Signed(250, {0xFF, 0xD8, 0xFF, 0xE0});
       },
       {}},
      {"png_320x4_then_250MB_of_zeros_plain", SmallPngThenZeros, {}, PlainRun},
      {"png_320x4_then_250MB_of_zeros", SmallPngThenZeros, {}},
      // Eight pictures decoded whole, prepared at once: together within the one budget.
      {"j8_prepare_8_interlaced_png_4000x4000",
       [] { return test::Encode(Flat(4000, 4000), ".png", Interlaced()); },
       {},
       EightAtOnce},
  };
  return cases;
}

// The tool's runs are started by a small process forked at the benchmark's start, before it
// grows: a child's peak memory counts the pages it shared with its parent at the fork, so a
// child forked from the benchmark after it made 100-megapixel inputs showed the benchmark's
// own size.
class Launcher {
 public:
  static Launcher& Get() {
    static Launcher launcher;
    return launcher;
  }

  Outcome Run(const std::vector<std::string>& args) {
    std::string request;
    for (const std::string& a : args) request.append(a).push_back('\0');
    const std::uint32_t size = std::uint32_t(request.size());
    WriteAll(to_, &size, sizeof size);
    WriteAll(to_, request.data(), request.size());
    Outcome o;
    ReadAll(from_, &o, sizeof o);
    return o;
  }

 private:
  Launcher() {
    int request[2], reply[2];
    if (::pipe(request) != 0 || ::pipe(reply) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::close(request[1]);
      ::close(reply[0]);
      Serve(request[0], reply[1]);
      _exit(0);
    }
    ::close(request[0]);
    ::close(reply[1]);
    to_ = request[1];
    from_ = reply[0];
  }

  static void WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd, p + done, size - done);
      if (n <= 0) throw std::runtime_error("launcher pipe closed");
      done += std::size_t(n);
    }
  }
  static bool ReadAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::read(fd, p + done, size - done);
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  }

  // The launcher's loop: a request is the arguments, each ended by a zero byte.
  [[noreturn]] static void Serve(int in, int out) {
    std::uint32_t size = 0;
    while (ReadAll(in, &size, sizeof size)) {
      std::vector<char> request(size);
      if (!ReadAll(in, request.data(), size)) break;
      std::vector<char*> argv;
      for (std::size_t at = 0; at < request.size(); at += std::strlen(&request[at]) + 1) {
        argv.push_back(&request[at]);
      }
      argv.push_back(nullptr);
      const Outcome o = RunOne(argv);
      WriteAll(out, &o, sizeof o);
    }
    _exit(0);
  }

  static Outcome RunOne(const std::vector<char*>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (pid > 0 && wait4(pid, &status, 0, &usage) < 0) {
    }
    Outcome o;
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.peakMb = double(usage.ru_maxrss) / 1024.0;
    const auto seconds = [](const timeval& t) {
      return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    o.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
  }

  int to_ = -1;
  int from_ = -1;
};

// Runs the tool on `input`; waits for it and reads its peak memory.
Outcome RunTool(const fs::path& input, const Arguments& arguments) {
  // HOSTILE_BENCH_CLI names another build of the tool (the one before a change, say).
  const char* tool = std::getenv("HOSTILE_BENCH_CLI");
  std::vector<std::string> args = {tool ? tool : CHROMALINE_CLI};
  const std::vector<std::string> rest =
      arguments ? arguments(input)
                : std::vector<std::string>{"prepare", input.string(), (Dir() / "out.png").string()};
  args.insert(args.end(), rest.begin(), rest.end());
  return Launcher::Get().Run(args);
}

void BM_Hostile(benchmark::State& state, const Case& c) {
  fs::path input = c.path;
  if (c.make) {
    input = Dir() / c.name;
    if (!fs::exists(input)) test::WriteBytes(input, c.make());
  }
  Outcome worst;
  for (auto _ : state) {
    const Outcome o = RunTool(input, c.args);
    state.SetIterationTime(o.seconds);
    worst.seconds = std::max(worst.seconds, o.seconds);
    worst.cpuSeconds = std::max(worst.cpuSeconds, o.cpuSeconds);
    worst.peakMb = std::max(worst.peakMb, o.peakMb);
    worst.status = o.status;
  }
  std::error_code ec;
  worst.size = fs::is_regular_file(input, ec) ? fs::file_size(input) : 0;
  state.counters["peak_MB"] = worst.peakMb;
  state.counters["cpu_s"] = worst.cpuSeconds;
  state.counters["exit"] = worst.status;
  Outcomes()[c.name] = worst;
}

// On a machine shared with other work the wall time grows with the load; the tool's own CPU
// time (all its threads) does not, and on an idle machine the wall time stays below it. So the
// time target is judged on the CPU time.
int PrintTable() {
  int missed = 0;
  std::printf("\n%-42s %9s %5s %8s %8s %8s\n", "input", "file KB", "exit", "wall s", "cpu s",
              "peak MB");
  for (const auto& [name, o] : Outcomes()) {
    const bool small = o.size > 0 && o.size < (std::uintmax_t{16} << 20);
    const bool met = o.cpuSeconds <= 2.0 && o.peakMb <= 256.0;
    if (small && !met) ++missed;
    std::printf("%-42s %9.0f %5d %8.2f %8.2f %8.0f%s\n", name.c_str(), double(o.size) / 1024.0,
                o.status, o.seconds, o.cpuSeconds, o.peakMb,
                small && !met ? "  MISSED (under 16 MB: 2 s, 256 MB)" : "");
  }
  return missed;
}

// 3 runs of each case, or HOSTILE_BENCH_ITERATIONS.
int Iterations() {
  const char* n = std::getenv("HOSTILE_BENCH_ITERATIONS");
  return n ? std::max(1, std::atoi(n)) : 3;
}

}  // namespace

}  // namespace chromaline::bench

int main(int argc, char** argv) {
  chromaline::bench::Launcher::Get();  // forked while the benchmark is small
  benchmark::Initialize(&argc, argv);
  for (const auto& c : chromaline::bench::Cases()) {
    benchmark::RegisterBenchmark(("hostile/" + c.name).c_str(), chromaline::bench::BM_Hostile, c)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(chromaline::bench::Iterations());
  }
  benchmark::RunSpecifiedBenchmarks();
  const int missed = chromaline::bench::PrintTable();
  benchmark::Shutdown();
  return missed == 0 ? 0 : 1;
}
