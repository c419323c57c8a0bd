// The real game on a real (virtual) X display: the display going away ends
// it at once with one line on standard error, the usual signals end it as a
// closed window does, closed standard streams change nothing, and started
// from another folder it finds its data. Skipped where Xvfb is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "reliability/run_in_dir.h"
#include "support/child_process.h"
#include "support/game_harness.h"
#include "support/scratch.h"
#include "support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status  // a child's status below

namespace {

using testproc::Child;
using testproc::NowMs;
using testproc::SleepFor;
using testproc::Streams;

// A folder of the test's own in the process's scratch folder, removed with
// the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = scratch::Path("display-XXXXXX");
    if (mkdtemp(pattern.data())) dir_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

class RealDisplay : public testing::Test {
 protected:
  void SetUp() override {
    if (xserver::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    // A free display from a range of our own, so a desktop's :0 is never touched.
    // Without a reset when the game, its last client, goes, the test can look
    // at the screen after it.
    server_ = xserver::Start(51, 99, {"-screen", "0", "1024x768x24", "-noreset"});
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
    LaunchGame();
    ASSERT_TRUE(game_->WaitForStderr(harness::Utf8("ハード"), 20000)) << game_->Stderr();
    SleepFor(500);
    ASSERT_FALSE(game_->Ended()) << game_->Stderr();
  }

  // Starts the real game on the display without waiting for it.
  void LaunchGame(const Streams& streams = {}, const std::string& dir = harness::DataDir(),
                  const std::vector<std::string>& command = {YURA_GAME}, std::vector<std::string> env = {},
                  bool (*prepare)() = nullptr) {
    for (const char* e : {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}) env.push_back(e);
    env.push_back("DISPLAY=" + server_.Name());
    // In the sanitizer build: what the desktop's libraries under SDL keep
    // (D-Bus, a GL driver unloaded before exit) is not ours to report; the
    // headless suite checks the game's own memory.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    game_ = std::make_unique<Child>(command, dir, env, streams, prepare);
    ASSERT_TRUE(game_->Started());
  }

  // Looks at the windows shown on the display every 50 ms until `done` says
  // so or the time is up; true when it did.
  template <class Done>
  bool WatchWindows(int limitMs, Done done) {
    // A window can go between the listing and the look at it: that is no
    // reason to end the test process, as Xlib's own handler would.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* x = XOpenDisplay(server_.Name().c_str());
    if (!x) return false;
    bool ok = false;
    for (const std::int64_t deadline = NowMs() + limitMs; !ok && NowMs() < deadline; SleepFor(50)) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &n)) continue;
      std::vector<Window> shown;
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable) shown.push_back(children[i]);
      }
      if (children) XFree(children);
      ok = done(x, shown);
    }
    XCloseDisplay(x);
    return ok;
  }

  // Waits until a window of the game's process shows a frame: the first
  // logo fades in on white, and the window starts black.
  bool WaitForFrame(int limitMs) {
    bool ended = false;
    const bool seen = WatchWindows(limitMs, [&](Display* x, const std::vector<Window>& shown) {
      ended = game_->Ended();
      const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
      for (Window w : shown) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ours =
            XGetWindowProperty(x, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
                Success &&
            data && items == 1 && *reinterpret_cast<unsigned long*>(data) == unsigned(game_->Pid());
        if (data) XFree(data);
        XWindowAttributes a;
        if (!ours || !XGetWindowAttributes(x, w, &a)) continue;
        XImage* img = XGetImage(x, w, a.width / 8, a.height / 8, 1, 1, AllPlanes, ZPixmap);
        if (!img) continue;
        const bool lit = (XGetPixel(img, 0, 0) & 0xFFFFFF) != 0;
        XDestroyImage(img);
        if (lit) return true;
      }
      return ended;
    });
    return seen && !ended;
  }

  // Waits until `count` windows (or more) are shown, of any process.
  bool WaitForWindows(std::size_t count, int limitMs) {
    return WatchWindows(limitMs, [&](Display*, const std::vector<Window>& shown) { return shown.size() >= count; });
  }
  // Waits until no window is shown any more.
  bool WaitForNoWindow(int limitMs) {
    return WatchWindows(limitMs, [](Display*, const std::vector<Window>& shown) { return shown.empty(); });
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

// Launchers and service managers may start the game with standard streams
// closed: each closed number is held by /dev/null (by the root folder where
// /dev/null cannot be opened, as in a chroot without /dev), never by the
// display connection; the game shows its frames and SIGTERM ends it as ever.
struct Closed {
  const char* name;
  Streams streams;
  bool withoutDev;
};
void PrintTo(const Closed& c, std::ostream* os) { *os << c.name; }

// In the child: /dev hidden behind an empty folder in a mount namespace of
// its own (one of an unprivileged user's own where that is all there is).
bool HideDev() {
  if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/dev", "tmpfs", 0, nullptr) == 0 && access("/dev/null", F_OK) != 0;
}
bool CanHideDev() {
  const pid_t pid = fork();
  if (pid == 0) _exit(HideDev() ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ClosedStreams : public RealDisplay, public testing::WithParamInterface<Closed> {};

TEST_P(ClosedStreams, TheGameShowsItsFramesAndEndsOnSigterm) {
  const Closed& c = GetParam();
  if (c.withoutDev && !CanHideDev()) GTEST_SKIP() << "no mount namespace can be made here";
  LaunchGame(c.streams, harness::DataDir(), {YURA_GAME}, {}, c.withoutDev ? HideDev : nullptr);
  ASSERT_TRUE(WaitForFrame(20000)) << "no frame shown";
  const bool kept[3] = {c.streams.in, c.streams.out, c.streams.err};
  const std::string proc = "/proc/" + std::to_string(game_->Pid());
  for (int fd = 0; fd <= 2; ++fd) {
    if (kept[fd]) continue;
    const std::string link = proc + "/fd/" + std::to_string(fd);
    std::error_code ec;
    if (c.withoutDev) {
      // The game's root folder, known by its inode: inside a chroot the name
      // read from another mount namespace is the chroot's path, not "/".
      struct stat held {}, root {};
      EXPECT_TRUE(stat(link.c_str(), &held) == 0 && stat((proc + "/root").c_str(), &root) == 0 &&
                  held.st_dev == root.st_dev && held.st_ino == root.st_ino)
          << "standard stream " << fd << " is " << std::filesystem::read_symlink(link, ec).string();
    } else {
      EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), "/dev/null") << "standard stream " << fd;
    }
  }
  game_->Signal(SIGTERM);
  ASSERT_TRUE(game_->WaitForEnd(5000)) << "still running after the signal";
  ASSERT_TRUE(WIFEXITED(game_->Status())) << "ended by signal " << WTERMSIG(game_->Status());
  EXPECT_EQ(WEXITSTATUS(game_->Status()), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStreams,
                         testing::Values(Closed{"Error", {true, true, false}, false},
                                         Closed{"OutputAndError", {true, false, false}, false},
                                         Closed{"All", {false, false, false}, false},
                                         Closed{"ErrorWithoutDev", {true, true, false}, true},
                                         Closed{"AllWithoutDev", {false, false, false}, true}),
                         [](const testing::TestParamInfo<Closed>& info) { return std::string(info.param.name); });

// `yurapone 2>&1 | head -c 1`: the reader goes after the first byte, and
// every later line meets a closed pipe. The game plays on regardless. The
// second logo's picture, removed once the pipe is closed, makes a line that
// surely comes after it: its box's text, which the box follows on screen.
TEST_F(RealDisplay, AClosedPipeOnStandardErrorDoesNotEndTheGame) {
  reliability::DataCopy copy;
  ASSERT_FALSE(copy.Dir().empty());
  Streams streams;
  streams.outIntoErr = true;
  LaunchGame(streams, copy.Dir());
  ASSERT_TRUE(game_->WaitForStderr("p", 20000));
  game_->CloseStderr();
  ASSERT_TRUE(std::filesystem::remove(copy.PathOf("img/back/ulo3.png")));
  // The game's window and the box.
  ASSERT_TRUE(WaitForWindows(2, 20000)) << (game_->Ended() ? "ended with status " + std::to_string(game_->Status())
                                                           : std::string("no box shown"));
  ASSERT_FALSE(game_->Ended()) << "ended with status " << game_->Status();
  game_->Signal(SIGTERM);
  ASSERT_TRUE(game_->WaitForEnd(5000)) << "still running after the signal";
  ASSERT_TRUE(WIFEXITED(game_->Status())) << "ended by signal " << WTERMSIG(game_->Status());
  EXPECT_EQ(WEXITSTATUS(game_->Status()), 1) << "a box's end";
}

// Started from a folder without the game's data (the repository's root, the
// home folder of a desktop launcher), the game runs in the data beside its
// executable. A folder with some of the data, however damaged, is used as it
// is; with the data nowhere, one line names both folders and the game goes
// on as ever, to its box for the first picture. The folder is the running
// executable's, however it was named: by a name found on PATH, or by an
// argv[0] that names another copy, one without data.
enum class Exe { Built, Link, CopyWithoutData, OnPath, LyingName };
struct Start {
  const char* name;
  bool damagedCopy;  // started in a copy of the data without the first logo, else in an empty folder
  Exe exe;
};
void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

class StartFolder : public RealDisplay, public testing::WithParamInterface<Start> {};

TEST_P(StartFolder, TheGameRunsInItsDataOrSaysWhereItLooked) {
  namespace fs = std::filesystem;
  const Start& start = GetParam();
  TempFolder empty, bin;
  reliability::DataCopy copy;
  ASSERT_FALSE(empty.Dir().empty() || bin.Dir().empty() || copy.Dir().empty());
  ASSERT_TRUE(fs::remove(copy.PathOf("img/back/pim.png")));
  const std::string cwd = fs::canonical(start.damagedCopy ? copy.Dir() : empty.Dir());
  const std::string copyWithoutData = bin.Dir() + "/yurapone";
  std::vector<std::string> command = {YURA_GAME}, env;
  if (start.exe == Exe::Link) {
    fs::create_symlink(YURA_GAME, copyWithoutData);
    command = {copyWithoutData};
  } else if (start.exe == Exe::CopyWithoutData) {
    fs::copy_file(YURA_GAME, copyWithoutData);
    command = {copyWithoutData};
  } else if (start.exe == Exe::OnPath) {
    command = {"yurapone"};
    env.push_back("PATH=" + fs::path(YURA_GAME).parent_path().string() + ":/usr/bin:/bin");
  } else if (start.exe == Exe::LyingName) {
    fs::copy_file(YURA_GAME, copyWithoutData);
    command = {"/bin/bash", "-c", "exec -a \"$0\" \"$1\"", copyWithoutData, YURA_GAME};
  }
  LaunchGame({}, cwd, command, env);
  const bool found = start.damagedCopy || start.exe != Exe::CopyWithoutData;
  const std::string box = "ERROR: " + harness::Utf8("pim.png をテクスチャとして読み込めませんでした") + "\n";
  if (start.damagedCopy || !found) {
    ASSERT_TRUE(game_->WaitForStderr(box, 20000)) << game_->Stderr();
  } else {
    ASSERT_TRUE(WaitForFrame(20000)) << game_->Stderr();
    EXPECT_EQ(game_->Stderr().find("ERROR"), std::string::npos) << game_->Stderr();
  }
  const fs::path ranIn = fs::read_symlink("/proc/" + std::to_string(game_->Pid()) + "/cwd");
  EXPECT_EQ(ranIn, found && !start.damagedCopy ? fs::canonical(harness::DataDir()) : fs::path(cwd));
  const std::string line = "yurapone: no game data in " + cwd + " nor in " + bin.Dir() + "/data\n";
  if (found)
    EXPECT_EQ(game_->Stderr().find("no game data"), std::string::npos) << game_->Stderr();
  else
    EXPECT_EQ(game_->Stderr().find(line), 0u) << game_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Folders, StartFolder,
                         testing::Values(Start{"EmptyFolder", false, Exe::Built},
                                         Start{"EmptyFolderThroughALink", false, Exe::Link},
                                         Start{"DamagedCopyOfTheData", true, Exe::Built},
                                         Start{"NoDataBesideTheExecutable", false, Exe::CopyWithoutData},
                                         Start{"EmptyFolderByANameOnPath", false, Exe::OnPath},
                                         Start{"EmptyFolderUnderAnotherCopysName", false, Exe::LyingName}),
                         [](const testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

// While an error box is up, SIGTERM and SIGINT end the game at once with the
// exit code of a box's end (1): our own box, and SDL's, which stands in
// where ours cannot be drawn (no font) and runs in a child process that must
// go with the game. No window is left behind. A signal the game was started
// with ignored (SIGINT in a script's background job) stays ignored in a box:
// the game stays up, and the other signal still ends it.
enum class BoxKind { Own, Sdl };
struct BoxCase {
  const char* name;
  BoxKind kind;
  int signal;
  int ignored = 0;  // ignored from the start, sent first
};
bool IgnoreSigint() { return signal(SIGINT, SIG_IGN) != SIG_ERR; }
bool IgnoreSigterm() { return signal(SIGTERM, SIG_IGN) != SIG_ERR; }
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class SignalInABox : public RealDisplay, public testing::WithParamInterface<BoxCase> {};

TEST_P(SignalInABox, EndsTheGameAtOnceWithTheBoxsExitCode) {
  namespace fs = std::filesystem;
  const BoxCase& c = GetParam();
  TempFolder scratch;
  ASSERT_FALSE(scratch.Dir().empty());
  std::string dir, box;
  std::vector<std::string> env;
  if (c.kind == BoxKind::Own) {
    // The first logo's picture and sounds are missing: three boxes in a row,
    // of which the signal comes in the first.
    dir = scratch.Dir() + "/data";
    fs::copy(harness::DataDir(), dir, fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(dir + "/img/back/pim.png"));
    ASSERT_EQ(fs::remove_all(dir + "/music/BGM/logo"), 3u);
    box = harness::Utf8("pim.png をテクスチャとして読み込めませんでした");
  } else {
    // No font at all, and the music step's box for a current folder too
    // long for it, which comes before the font step.
    dir = scratch.Dir() + "/";
    for (int i = 0; i < 50; ++i) dir += "ren\xC3\xA9";
    fs::copy(harness::DataDir(), dir, fs::copy_options::recursive);
    const std::string conf = scratch.Dir() + "/no-fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << scratch.Dir()
                        << "/font-cache</cachedir></fontconfig>\n";
    env.push_back("FONTCONFIG_FILE=" + conf);
    box = harness::Utf8("カレント・ディレクトリの取得に失敗");
  }
  LaunchGame({}, dir, {YURA_GAME}, env,
             c.ignored == SIGINT    ? IgnoreSigint
             : c.ignored == SIGTERM ? IgnoreSigterm
                                    : nullptr);
  ASSERT_TRUE(game_->WaitForStderr("ERROR: " + box + "\n", 20000)) << game_->Stderr();
  // The game's window and the box.
  ASSERT_TRUE(WaitForWindows(2, 10000));
  std::string children;
  std::ifstream("/proc/" + std::to_string(game_->Pid()) + "/task/" + std::to_string(game_->Pid()) + "/children") >>
      children;
  EXPECT_EQ(children.empty(), c.kind == BoxKind::Own) << "SDL's box runs in a child process";
  if (c.ignored) {
    game_->Signal(c.ignored);
    SleepFor(500);
    ASSERT_FALSE(game_->Ended()) << "the signal ignored from the start ended the game with status " << game_->Status();
  }
  const std::int64_t sent = NowMs();
  game_->Signal(c.signal);
  ASSERT_TRUE(game_->WaitForEnd(5000)) << "still running after the signal";
  EXPECT_LT(NowMs() - sent, 1000);
  ASSERT_TRUE(WIFEXITED(game_->Status())) << "ended by signal " << WTERMSIG(game_->Status());
  EXPECT_EQ(WEXITSTATUS(game_->Status()), 1);
  EXPECT_TRUE(WaitForNoWindow(2000)) << "a window stays on the screen";
}

INSTANTIATE_TEST_SUITE_P(Boxes, SignalInABox,
                         testing::Values(BoxCase{"OwnBoxSIGTERM", BoxKind::Own, SIGTERM},
                                         BoxCase{"OwnBoxSIGINT", BoxKind::Own, SIGINT},
                                         BoxCase{"SdlBoxSIGTERM", BoxKind::Sdl, SIGTERM},
                                         BoxCase{"SdlBoxSIGINT", BoxKind::Sdl, SIGINT},
                                         BoxCase{"OwnBoxSIGINTIgnored", BoxKind::Own, SIGTERM, SIGINT},
                                         BoxCase{"OwnBoxSIGTERMIgnored", BoxKind::Own, SIGINT, SIGTERM},
                                         BoxCase{"SdlBoxSIGINTIgnored", BoxKind::Sdl, SIGTERM, SIGINT}),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
