#pragma once
// Inputs that can be read only once: a named pipe and a pipe, each fed by a thread of its own.
// A reader that opened or read such an input twice would hang or miss its first bytes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace chromaline::test {

// Feeds bytes into the write end that `open` gives, from a thread of its own, then closes it;
// joined when it goes. SIGPIPE should be ignored where a reader may stop early.
class StreamWriter {
 public:
  StreamWriter(std::function<int()> open, std::vector<std::uint8_t> bytes)
      : thread_([open = std::move(open), bytes = std::move(bytes)] {
          const int fd = open();
          if (fd < 0) return;
          for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;  // the reader stopped early
            done += std::size_t(n);
          }
          ::close(fd);
        }) {}
  ~StreamWriter() { thread_.join(); }
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

 private:
  std::thread thread_;
};

// A named pipe "fifo" in `dir` whose writer (kept in `writer`) opens it and writes `bytes`.
inline std::filesystem::path FedFifo(const TempDir& dir, std::optional<StreamWriter>& writer,
                                     std::vector<std::uint8_t> bytes) {
  const std::filesystem::path fifo = dir / "fifo";
  if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  writer.emplace([fifo] { return ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC); }, std::move(bytes));
  return fifo;
}

// A pipe fed with `bytes`, named by /proc/self/fd; the caller closes `readEnd` after the
// writer is gone.
inline std::filesystem::path FedPipe(std::optional<StreamWriter>& writer,
                                     std::vector<std::uint8_t> bytes, int& readEnd) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  readEnd = fds[0];
  const int writeEnd = fds[1];
  writer.emplace([writeEnd] { return writeEnd; }, std::move(bytes));
  return "/proc/self/fd/" + std::to_string(fds[0]);
}

}  // namespace chromaline::test
