#pragma once
// The built command-line tool run in a child process, as a user or a script would run it: in a
// folder of its own, with a file-size limit, another standard output or another user, or
// started and killed part way.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace chromaline::test {

struct ChildResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  int signal = 0;
  std::string out;
  std::string err;
};

struct ChildSetup {
  std::filesystem::path cwd;
  std::optional<rlim_t> fileSizeLimit;              // RLIMIT_FSIZE in bytes
  std::optional<std::filesystem::path> stdoutFile;  // instead of the pipe
  std::optional<uid_t> runAs;                       // user and group id the child switches to
};

// Runs `program` with `args` and waits for it, collecting both output streams.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildSetup& setup);

// Starts `program` with `args` in `cwd`, its output streams going nowhere; the caller waits
// for it with WaitChild (or kills it first).
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& cwd);
// Waits for a child started by StartChild: its exit status, or -1 when a signal ended it.
int WaitChild(pid_t pid);

// Every entry below `dir` with its content: links as "->", folders as "/".
std::map<std::filesystem::path, std::vector<unsigned char>> Snapshot(
    const std::filesystem::path& dir);

}  // namespace chromaline::test
