// A child process of a test (the real game, an X server) with its standard
// error read through a pipe; it dies with the test process however that ends.
// Include before Xlib's headers, whose Status macro would break Status().
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testproc {

// Real time (<chrono> does not build with the game's Shift-JIS literals).
inline std::int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
inline void SleepFor(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// How a child's standard streams are set up: input and output on /dev/null
// and standard error read through a pipe, unless a test closes one of them
// or sends the output into the pipe as well.
struct Streams {
  bool in = true, out = true, err = true;
  bool outIntoErr = false;
};

// A child process with its standard error read through a pipe. `prepare`,
// when given, runs in the child just before the program starts (after the
// streams are set up); when it fails, the child ends with 126.
class Child {
 public:
  // `deathSignal` reaches the child when the test process dies: SIGKILL,
  // or SIGTERM for one that has to clean up after itself.
  Child(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env,
        Streams streams = {}, bool (*prepare)() = nullptr, int deathSignal = SIGKILL) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = argv;
    pid_ = fork();
    if (pid_ == 0) {
      // A test process that dies takes its X server and its game along.
      prctl(PR_SET_PDEATHSIG, deathSignal);
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
      const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      dup2(null, STDIN_FILENO);
      dup2(streams.outIntoErr ? err[1] : null, STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      if (!streams.in) close(STDIN_FILENO);
      if (!streams.out) close(STDOUT_FILENO);
      if (!streams.err) close(STDERR_FILENO);
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      if (prepare && !prepare()) _exit(126);
      std::vector<char*> cargs;
      for (auto& a : args) cargs.push_back(a.data());
      cargs.push_back(nullptr);
      // A program named without a folder is looked up on PATH, as a shell does.
      if (args[0].find('/') == std::string::npos)
        execvp(cargs[0], cargs.data());
      else
        execv(cargs[0], cargs.data());
      _exit(127);
    }
    close(err[1]);
    err_ = err[0];
    fcntl(err_, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) close(err_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  void Signal(int sig) const { kill(pid_, sig); }
  pid_t Pid() const { return pid_; }

  // Reads what the child wrote to standard error so far.
  const std::string& Stderr() {
    char buf[4096];
    for (ssize_t n; err_ >= 0 && (n = read(err_, buf, sizeof buf)) > 0;)
      stderr_.append(buf, static_cast<std::size_t>(n));
    return stderr_;
  }
  // Stops reading: the child's later writes to standard error find the pipe
  // closed, as after `| head -c 1`.
  void CloseStderr() {
    if (err_ >= 0) close(err_);
    err_ = -1;
  }
  bool WaitForStderr(const std::string& text, int limitMs) {
    const std::int64_t deadline = NowMs() + limitMs;
    while (Stderr().find(text) == std::string::npos) {
      if (Ended() || NowMs() > deadline) return false;
      SleepFor(10);
    }
    return true;
  }

  bool Ended() {
    if (exited_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    exited_ = true;
    status_ = status;
    return true;
  }
  // Waits up to `limit` for the child to end; false when it is still running.
  bool WaitForEnd(int limitMs) {
    const std::int64_t deadline = NowMs() + limitMs;
    while (!Ended()) {
      if (NowMs() > deadline) return false;
      SleepFor(2);
    }
    Stderr();
    return true;
  }
  int Status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string stderr_;
};

}  // namespace testproc
