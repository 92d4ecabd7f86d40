/*
 * Runs a program in a child process by fork and exec. RunChild drains both output pipes and only
 * then waits for the end; StartChild returns a process id at once, which WaitChild later turns
 * into an exit status. A child that cannot be set up exits with 126 and one whose exec fails with
 * 127, so both reach the caller as ordinary exit codes. Snapshot stands apart and records the
 * contents of a folder tree.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/temp_dir.h"

namespace chromaline::test {

namespace fs = std::filesystem;

namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, const ChildSetup& setup,
                            const char* cwd, const char* stdoutFile, int outPipe, int errPipe) {
  if (chdir(cwd) != 0) _exit(126);
  if (stdoutFile) {
    // Opened without O_CREAT, so the file must exist already. This happens before the switch of
    // user, with the parent's rights.
    const int fd = open(stdoutFile, O_WRONLY);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
  } else if (dup2(outPipe, STDOUT_FILENO) < 0) {
    _exit(126);
  }
  if (dup2(errPipe, STDERR_FILENO) < 0) _exit(126);
  // The order matters: once setuid has given up root, the process may no longer change its groups,
  // so those go first and the user id last.
  if (setup.runAs &&
      (setgroups(0, nullptr) != 0 || setgid(*setup.runAs) != 0 || setuid(*setup.runAs) != 0)) {
    _exit(126);
  }
  if (setup.fileSizeLimit) {
    const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads both pipes until the child closes them, so neither can fill up and block it.
void Drain(int outFd, int errFd, ChildResult& r) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // poll skips negative descriptors, so a finished pipe is not reported again while the
        // other goes on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildSetup& setup) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  // The pointers lead into the strings of `all`, which must not change after this. The array is
  // built before the fork because allocating is not async-signal-safe.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cwd = setup.cwd.string();
  const std::string stdoutFile = setup.stdoutFile ? setup.stdoutFile->string() : "";

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    ExecChild(argv, setup, cwd.c_str(), setup.stdoutFile ? stdoutFile.c_str() : nullptr, outPipe[1],
              errPipe[1]);
  }
  // The parent must give up its write ends, or Drain would never see the end of the streams.
  close(outPipe[1]);
  close(errPipe[1]);
  ChildResult r;
  // Draining comes before waitpid: a child blocked on a full pipe would never exit.
  Drain(outPipe[0], errPipe[0], r);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// Every file below `dir` with its content; folders as entries of their own.
std::map<fs::path, std::vector<unsigned char>> Snapshot(const fs::path& dir) {
  std::map<fs::path, std::vector<unsigned char>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const fs::path rel = fs::relative(entry.path(), dir);
    // Links are tested first, because is_regular_file follows them and would record the target's
    // content.
    if (entry.is_symlink()) {
      files[rel] = {'-', '>'};
    } else if (entry.is_regular_file()) {
      files[rel] = ReadFileBytes(entry.path());
    } else {
      files[rel] = {'/'};
    }
  }
  return files;
}

pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const fs::path& cwd) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = cwd.string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (chdir(dir.c_str()) != 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0 ||
        dup2(null, STDERR_FILENO) < 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace chromaline::test
