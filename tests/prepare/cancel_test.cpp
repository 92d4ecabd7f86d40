// A front end stops a read or a preparation from another thread: a stream that stalls or has
// no writer, and a picture being decoded, end with StepCancelled once the flag is set; with the
// flag never set, a stream gives all its bytes as a blocking read does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/cancel_flag.h"
#include "base/picture_bytes.h"
#include "prepare/live_preparation.h"
#include "prepare/picture_header.h"
#include "support/fed_stream.h"
#include "support/png_fixtures.h"
#include "support/temp_dir.h"
#include "support/vips_pictures.h"

namespace chromaline {
namespace {

// Sets `flag` after `delay` from a thread of its own.
class CancelAfter {
 public:
  CancelAfter(CancelFlag& flag, std::chrono::milliseconds delay)
      : thread_([&flag, delay] {
          std::this_thread::sleep_for(delay);
          flag.Cancel();
        }) {}
  ~CancelAfter() { thread_.join(); }
  CancelAfter(const CancelAfter&) = delete;
  CancelAfter& operator=(const CancelAfter&) = delete;

 private:
  std::thread thread_;
};

TEST(CancelTest, StalledOrWriterlessStreamEndsOnCancel) {
  for (const bool writer : {true, false}) {
    SCOPED_TRACE(writer ? "a writer that writes nothing" : "no writer");
    test::TempDir dir;
    const std::filesystem::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and writing, the pipe has a writer that never writes.
    const int held = writer ? ::open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
    CancelFlag flag;
    {
      const CancelAfter cancel(flag, std::chrono::milliseconds(100));
      EXPECT_THROW(ReadPreparableBytes(fifo, &flag), StepCancelled);
    }
    if (held >= 0) ::close(held);
  }
}

TEST(CancelTest, FlagNeverSetReadsEveryByteOfAStream) {
  test::TempDir dir;
  std::vector<std::uint8_t> png = test::EncodePng(test::PhotoLikeSpec(200));
  // Larger than a pipe's buffer, so the reader waits for the writer several times.
  png.resize(png.size() + (std::size_t{3} << 20), 0);
  std::optional<test::StreamWriter> writer;
  const std::filesystem::path fifo = test::FedFifo(dir, writer, png);
  const CancelFlag flag;
  const std::vector<std::uint8_t> read = ReadPreparableBytes(fifo, &flag);
  writer.reset();
  EXPECT_EQ(read, png);
}

TEST(CancelTest, PreparationStopsOnCancel) {
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
      test::Encode(test::PhotoLike(1200, 800), ".png"));
  CancelFlag flag;
  flag.Cancel();
  EXPECT_THROW(LivePreparation(bytes, "photo.png", PrepareSettings{}, Settings{}, &flag),
               StepCancelled);
  // And without the flag set, the same picture prepares.
  const CancelFlag unset;
  EXPECT_NO_THROW(LivePreparation(bytes, "photo.png", PrepareSettings{}, Settings{}, &unset));
}

}  // namespace
}  // namespace chromaline
