#include "prepare/vips_runtime.h"

#include <vips/vector.h>

#include <array>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace chromaline {

namespace {

// The base classes of the loaders that are fuzzed upstream and that we need (their File,
// Buffer and Source loaders derive from them). Every other loader (ImageMagick, PDF, SVG, HEIF,
// JPEG 2000, JPEG XL, the raw and scientific formats, ...) stays blocked.
constexpr std::array<std::string_view, 5> kReadableLoaders{
    "VipsForeignLoadPng", "VipsForeignLoadJpeg", "VipsForeignLoadNsgif", "VipsForeignLoadWebp",
    "VipsForeignLoadTiff"};

// What libvips logs while it works, from its worker threads too. The first message since the
// last Take is kept: it names the cause, later ones its consequences ("error in tile 0 x 0").
class WarningLog {
 public:
  void Keep(const char* message) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (first_.empty() && message) first_ = message;
  }
  std::string Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(first_, {});
  }

 private:
  std::mutex mutex_;
  std::string first_;
};

WarningLog& Warnings() {
  static WarningLog log;
  return log;
}

// Every message of the domain is kept off stderr; warnings and worse may explain an error,
// except the worker's note of where it stopped ("error in tile 0 x 0").
void OnVipsLog(const gchar*, GLogLevelFlags level, const gchar* message, gpointer) {
  constexpr int kSerious = G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING;
  if ((level & kSerious) && message && !std::string_view(message).starts_with("error in tile")) {
    Warnings().Keep(message);
  }
}

void Start() {
  if (VIPS_INIT("chromaline") != 0) {
    throw std::runtime_error("libvips cannot start: " + std::string(vips_error_buffer()));
  }
  g_log_set_handler(
      "VIPS",
      static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
      OnVipsLog, nullptr);
  vips_block_untrusted_set(TRUE);
  vips_operation_block_set("VipsForeignLoad", TRUE);
  for (const std::string_view loader : kReadableLoaders) {
    vips_operation_block_set(std::string(loader).c_str(), FALSE);
  }
  // A picture is read anew every time, so that a file changed on disk is seen.
  vips_cache_set_max(0);
  // The SIMD paths of libvips' resamplers round differently from its plain C paths and are
  // chosen by the processor at run time; the plain paths give the same bytes on every machine.
  vips_vector_set_enabled(FALSE);
}

}  // namespace

void StartVips() {
  static std::once_flag started;
  std::call_once(started, Start);
}

void ForgetVipsWarnings() { Warnings().Take(); }

std::string VipsProblem(const vips::VError& error) {
  std::string text;
  std::string_view rest = error.what();
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (!line.empty()) text.append(text.empty() ? "" : "; ").append(line);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  vips_error_clear();
  const std::string warning = Warnings().Take();
  if (text.empty()) return warning.empty() ? "libvips cannot read it" : warning;
  if (!warning.empty() && text.find(warning) == std::string::npos) {
    text.append(" (").append(warning).append(")");
  }
  return text;
}

}  // namespace chromaline
