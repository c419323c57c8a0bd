// The real game on a real (virtual) X display: the display going away ends
// it at once with one line on standard error, and the usual signals end it
// as a closed window does. Skipped where Xvfb is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/x_server.h"

namespace {

// Real time (<chrono> does not build with the game's Shift-JIS literals).
std::int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
void SleepFor(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// A child process with its standard error read through a pipe.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = argv;
    pid_ = fork();
    if (pid_ == 0) {
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> cargs;
      for (auto& a : args) cargs.push_back(a.data());
      cargs.push_back(nullptr);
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
    for (ssize_t n; (n = read(err_, buf, sizeof buf)) > 0;) stderr_.append(buf, static_cast<std::size_t>(n));
    return stderr_;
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

class RealDisplay : public testing::Test {
 protected:
  void SetUp() override {
    if (xserver::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    // A free display from a range of our own, so a desktop's :0 is never touched.
    server_ = xserver::Start(51, 99, {"-screen", "0", "1024x768x24"});
    ASSERT_GE(server_.display, 0) << "no Xvfb display could be started";
  }
  // The game first: a server that goes first would end it with an error.
  void TearDown() override {
    game_.reset();
    xserver::Stop(server_);
  }

  // Starts the real game on the display, in the generated data, and waits
  // until its device stands (its first debugger note) and frames have run.
  void StartGame() {
    std::vector<std::string> env = {"DISPLAY=" + server_.Name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11",
                                    "SDL_AUDIODRIVER=dummy"};
    // In the sanitizer build: what the desktop's libraries under SDL keep
    // (D-Bus, a GL driver unloaded before exit) is not ours to report; the
    // headless suite checks the game's own memory.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    game_ = std::make_unique<Child>(std::vector<std::string>{YURA_GAME}, harness::DataDir(), env);
    ASSERT_TRUE(game_->Started());
    ASSERT_TRUE(game_->WaitForStderr(harness::Utf8("ハード"), 20000)) << game_->Stderr();
    SleepFor(500);
    ASSERT_FALSE(game_->Ended()) << game_->Stderr();
  }

  xserver::Server server_;
  std::unique_ptr<Child> game_;
};

TEST_F(RealDisplay, LosingTheDisplayEndsTheGameAtOnceWithOneLine) {
  StartGame();
  // The server vanishes at once, as a crashed or killed one does; the time
  // counts from when it is gone.
  xserver::Kill(server_);
  const std::int64_t gone = NowMs();
  // Given the time a loaded machine may take, and then ended by force, so a
  // hang fails the test instead of stalling the suite.
  const bool ended = game_->WaitForEnd(5000);
  const std::int64_t took = NowMs() - gone;
  ASSERT_TRUE(ended) << "still running after the display went away";
  EXPECT_LT(took, 1000);
  ASSERT_TRUE(WIFEXITED(game_->Status())) << "ended by signal " << WTERMSIG(game_->Status());
  EXPECT_NE(WEXITSTATUS(game_->Status()), 0);
  EXPECT_NE(game_->Stderr().find("yurapone: the connection to the display was lost\n"), std::string::npos)
      << game_->Stderr();
}

// Between frames the game waits for the display server or the next frame's
// time: its main thread wakes a few times a frame, not every millisecond
// (1000 wake-ups a second cost a sizeable share of a core on their own).
TEST_F(RealDisplay, TheGameWakesAFewTimesAFrameNotEveryMillisecond) {
  StartGame();
  const auto switches = [&] {
    const std::string path = "/proc/" + std::to_string(game_->Pid()) + "/status";
    std::FILE* f = std::fopen(path.c_str(), "r");
    long total = -1;
    if (!f) return total;
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0) total = std::atol(line + 24);
    std::fclose(f);
    return total;
  };
  const long before = switches();
  const std::int64_t from = NowMs();
  SleepFor(2000);
  const long after = switches();
  const double seconds = static_cast<double>(NowMs() - from) / 1000.0;
  ASSERT_GE(before, 0);
  ASSERT_FALSE(game_->Ended()) << game_->Stderr();
  // 62.5 frames a second, each waited for and handed over; a loop turning
  // every millisecond wakes about 900 times. The margin is for a loaded
  // machine, where a late frame is caught up by 1 ms turns.
  EXPECT_LT(static_cast<double>(after - before) / seconds, 400.0);
}

// SDL turns both signals into a quit request: the window closes, the whole
// shutdown runs, and the exit code is the quit message's.
class Signals : public RealDisplay, public testing::WithParamInterface<int> {};

TEST_P(Signals, EndTheGameAsClosingItsWindowDoes) {
  StartGame();
  game_->Signal(GetParam());
  ASSERT_TRUE(game_->WaitForEnd(5000)) << "still running after the signal";
  ASSERT_TRUE(WIFEXITED(game_->Status())) << "ended by signal " << WTERMSIG(game_->Status());
  EXPECT_EQ(WEXITSTATUS(game_->Status()), 0) << game_->Stderr();
  EXPECT_EQ(game_->Stderr().find("ERROR"), std::string::npos) << game_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, Signals, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
