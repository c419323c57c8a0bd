// The real game on a Wayland desktop: natively (SDL's Wayland backend, no
// DISPLAY, as a pure Wayland session gives) and through XWayland (DISPLAY
// set, SDL's default), on a weston of its own. Weston runs nested in a
// private Xvfb with its X11 backend and the pixman renderer, which gives it
// a seat: the picture it composes is read back from its window on the Xvfb,
// and keys sent there through XTest reach the game through weston. Each test
// starts its own Xvfb (displays :150 to :190) and weston, with a private
// runtime folder, and ends both with itself; it is skipped where weston (or
// Xvfb) is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "support/child_process.h"
#include "support/game_harness.h"
#include "support/screen_picture.h"
#include "support/scratch.h"
#include "support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status  // a child's status below

namespace {

using testproc::Child;
using testproc::NowMs;
using testproc::SleepFor;

constexpr int kW = 800, kH = 600;              // weston's output, 4:3 as the game's picture
constexpr const char* kSocket = "yura-wayland";  // weston's socket in the runtime folder

// Built by appending: GCC 12 warns falsely about a literal + std::to_string.
std::string Text(const char* before, long n, const char* after = "") {
  std::string s = before;
  s += std::to_string(n);
  s += after;
  return s;
}

// An environment entry without "=" takes the variable away (glibc's putenv),
// so that the test's own DISPLAY or SDL settings do not reach the child.
const char* const kUnset[] = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "SDL_VIDEODRIVER",
                              "SDL_RENDER_DRIVER"};

// Shares of near-white and near-black pixels in rows [y0, y1), and the
// number of distinct colours at 5 bits a channel.
struct Look {
  double white = 0, black = 0;
  int colours = 0;
};
Look LookAt(const Picture& p, int y0 = 0, int y1 = -1) {
  Look l;
  if (p.Empty()) return l;
  if (y1 < 0) y1 = p.height;
  std::vector<bool> seen(1 << 15);
  std::size_t white = 0, black = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < p.width; ++x, ++n) {
      const std::uint32_t c = p.rgb[static_cast<std::size_t>(y) * p.width + x];
      const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
      white += r >= 235 && g >= 235 && b >= 235;
      black += r <= 32 && g <= 32 && b <= 32;
      seen[static_cast<std::size_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)] = true;
    }
  l.white = static_cast<double>(white) / static_cast<double>(n);
  l.black = static_cast<double>(black) / static_cast<double>(n);
  l.colours = static_cast<int>(std::count(seen.begin(), seen.end(), true));
  return l;
}
std::ostream& operator<<(std::ostream& os, const Look& l) {
  return os << "white " << l.white << ", black " << l.black << ", " << l.colours << " colours";
}

// The first logo: a light picture on white.
bool IsLogo(const Picture& p) {
  const Look all = LookAt(p);
  return all.white >= 0.5 && all.white < 0.97 && all.colours >= 20;
}
// The logo over the whole output: the shell's panel along the top is hidden
// under the full-screen window.
bool FillsTheScreen(const Picture& p) { return LookAt(p, 0, 40).white >= 0.5; }

// Weston, nested in the Xvfb `outer`, with its own runtime folder.
class Weston {
 public:
  Weston(const std::string& program, const xserver::Server& outer, const std::string& runtime, bool xwayland)
      : runtime_(runtime) {
    std::vector<std::string> argv = {program, "--backend=x11-backend.so", "--use-pixman", Text("--width=", kW),
                                     Text("--height=", kH), std::string("--socket=") + kSocket, "--no-config",
                                     "--idle-time=0"};
    if (xwayland) argv.push_back("--xwayland");
    std::vector<std::string> env(std::begin(kUnset), std::end(kUnset));
    env.push_back("DISPLAY=" + outer.Name());
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    // SIGTERM when the test process dies: weston then removes what its
    // XWayland put under /tmp.
    child_ = std::make_unique<Child>(argv, "", env, testproc::Streams{}, nullptr, SIGTERM);
  }
  ~Weston() { Stop(); }
  Weston(const Weston&) = delete;
  Weston& operator=(const Weston&) = delete;

  Child& Process() { return *child_; }

  // Waits until weston takes clients: its socket is there and, with
  // XWayland, it names the X display it listens on. False with the reason
  // in `fault`.
  bool WaitReady(bool xwayland, int limitMs, std::string& fault) {
    const std::string socket = runtime_ + "/" + kSocket;
    const char* const listening = "xserver listening on display :";
    for (const std::int64_t end = NowMs() + limitMs;; SleepFor(20)) {
      const std::string& log = child_->Stderr();
      const std::size_t at = log.find(listening);
      if (at != std::string::npos) xDisplay_ = std::atoi(log.c_str() + at + std::strlen(listening));
      if (access(socket.c_str(), F_OK) == 0 && (!xwayland || xDisplay_ >= 0)) return true;
      if (child_->Ended() || NowMs() > end) {
        fault = (child_->Ended() ? "weston ended" : "weston not ready in time") + std::string("; its log:\n") +
                child_->Stderr();
        return false;
      }
    }
  }
  // The XWayland display's name, as weston gives it to X clients.
  std::string XDisplay() const { return xserver::DisplayName(xDisplay_); }
  int XDisplayNumber() const { return xDisplay_; }

  // Ends weston as a session does (SIGTERM), by force when it does not go
  // within a few seconds; then removes what a killed one left under /tmp
  // for its XWayland (its lock file names weston itself).
  void Stop() {
    if (!child_ || child_->Ended()) return;
    child_->Signal(SIGTERM);
    if (!child_->WaitForEnd(5000)) {
      child_->Signal(SIGKILL);
      child_->WaitForEnd(5000);
    }
    if (xDisplay_ < 0) return;
    const std::string lock = xserver::LockFile(xDisplay_);
    long owner = -1;
    if (std::FILE* f = std::fopen(lock.c_str(), "r")) {
      if (std::fscanf(f, "%ld", &owner) != 1) owner = -1;
      std::fclose(f);
    }
    if (owner != child_->Pid()) return;
    unlink(Text("/tmp/.X11-unix/X", xDisplay_).c_str());
    unlink(lock.c_str());
  }

 private:
  std::string runtime_;
  int xDisplay_ = -1;
  std::unique_ptr<Child> child_;
};

struct Way {
  bool xwayland;
  const char* name;
  const char* present;  // what the present line says on this way
};
void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class WaylandDesktop : public testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    weston_program_ = xserver::Installed("weston");
    if (weston_program_.empty()) {
      GTEST_SKIP() << "weston is not installed";
    }
    if (xserver::Program().empty()) {
      GTEST_SKIP() << "Xvfb is not installed (weston runs nested in one)";
    }
    if (GetParam().xwayland) {
      ASSERT_FALSE(xserver::Installed("Xwayland").empty()) << "weston without Xwayland";
    }
    // A socket's path has room for 107 bytes.
    runtime_ = scratch::Path("run");
    ASSERT_LT(runtime_.size() + std::strlen(kSocket), 100u) << "runtime folder's path too long: " << runtime_;
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0) << runtime_ << ": " << std::strerror(errno);

    outer_ = xserver::Start(150, 190, {"-screen", "0", Text("", kW, "x") + Text("", kH, "x24")});
    ASSERT_GE(outer_.display, 0) << "no display free in :150 to :190";
    x_ = XOpenDisplay(outer_.Name().c_str());
    ASSERT_NE(x_, nullptr) << "cannot connect to " << outer_.Name();
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x_, &event, &error, &major, &minor)) << "Xvfb without XTest";

    weston_ = std::make_unique<Weston>(weston_program_, outer_, runtime_, GetParam().xwayland);
    std::string fault;
    ASSERT_TRUE(weston_->WaitReady(GetParam().xwayland, 30000, fault)) << fault;
    for (const std::int64_t end = NowMs() + 30000; !(output_ = OutputWindow()) && NowMs() < end;) SleepFor(20);
    ASSERT_NE(output_, 0u) << "weston shows no window on " << outer_.Name() << "\n" << weston_->Process().Stderr();
    // The desktop is up once its shell has drawn the panel along the top
    // (icons and a clock) over the background: only then does a picture
    // without it show a full-screen window.
    Picture desktop;
    for (const std::int64_t end = NowMs() + 30000; NowMs() < end; SleepFor(50)) {
      weston_->Process().Stderr();
      desktop = Grab();
      if (!desktop.Empty() && LookAt(desktop, 0, 30).colours >= 20 && LookAt(desktop, 60, kH).black < 0.5) break;
      last_ = LookAt(desktop, 0, 30);
      desktop = {};
    }
    ASSERT_FALSE(desktop.Empty()) << "weston's shell drew no desktop (its top: " << last_ << ")\n"
                                  << weston_->Process().Stderr();
    // Keys go where the pointer is (no window manager on the Xvfb).
    XTestFakeMotionEvent(x_, 0, kW / 2, kH / 2, 0);
    XFlush(x_);
  }

  // The game, then weston, then the Xvfb: each is a client of the next.
  void TearDown() override {
    game_.reset();
    const int xDisplay = weston_ ? weston_->XDisplayNumber() : -1;
    weston_.reset();
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
    xserver::Stop(outer_);
    std::error_code ec;
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ec);
    if (xDisplay >= 0) {
      EXPECT_NE(access(xserver::LockFile(xDisplay).c_str(), F_OK), 0) << "XWayland's lock file left in /tmp";
      EXPECT_NE(access(Text("/tmp/.X11-unix/X", xDisplay).c_str(), F_OK), 0) << "XWayland's socket left in /tmp";
    }
  }

  // Weston's window on the Xvfb (0 until it is shown).
  Window OutputWindow() {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      XClassHint hint{};
      XWindowAttributes a;
      if (XGetClassHint(x_, children[i], &hint) && hint.res_class &&
          std::strcmp(hint.res_class, "Weston Compositor") == 0 && XGetWindowAttributes(x_, children[i], &a) &&
          a.map_state == IsViewable)
        found = children[i];
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    if (children) XFree(children);
    return found;
  }

  // What weston shows now, saved under the test output folder as `name`
  // when one is given, for a person to look at.
  Picture Grab(const char* name = nullptr) {
    Picture p;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, output_, &a) || a.visual->c_class != TrueColor) return p;
    XImage* img = XGetImage(x_, output_, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
    if (!img) return p;
    p.width = a.width;
    p.height = a.height;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) p.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFFu);
    XDestroyImage(img);
    if (name) SavePicture(p, std::string("wayland_") + GetParam().name + "_" + name);
    return p;
  }

  // Reads weston's picture every 100 ms until `done` takes one, for up to
  // `limitMs`; empty when the game ended first or none came.
  Picture WaitFor(int limitMs, const std::function<bool(const Picture&)>& done) {
    for (const std::int64_t end = NowMs() + limitMs; NowMs() < end; SleepFor(100)) {
      weston_->Process().Stderr();  // keeps its pipe from filling
      if (game_->Ended()) return {};
      Picture p = Grab();
      if (!p.Empty() && done(p)) return p;
      last_ = LookAt(p);
    }
    return {};
  }

  void Press(KeySym key, int holdMs = 200) {
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), True, 0);
    XFlush(x_);
    SleepFor(holdMs);
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), False, 0);
    XFlush(x_);
  }

  // Starts the real game in the generated data as the desktop would, and
  // waits for its window and the first logo in it.
  void StartGameToLogo() {
    std::vector<std::string> env(std::begin(kUnset), std::end(kUnset));
    env.push_back("XDG_RUNTIME_DIR=" + runtime_);
    env.push_back(std::string("WAYLAND_DISPLAY=") + kSocket);
    if (GetParam().xwayland)
      env.push_back("DISPLAY=" + weston_->XDisplay());
    else
      env.push_back("SDL_VIDEODRIVER=wayland");
    env.push_back("SDL_AUDIODRIVER=dummy");
    // In the sanitizer build: what the libraries under SDL keep (a GL driver
    // unloaded before exit) is not ours to report.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    game_ = std::make_unique<Child>(std::vector<std::string>{YURA_GAME}, harness::DataDir(), env);
    ASSERT_TRUE(game_->Started());

    // The line that says how frames reach the screen, with the reason.
    game_->WaitForStderr("present:", 30000);
    const std::string& err = game_->Stderr();
    const std::size_t at = err.find("present:");
    ASSERT_NE(at, std::string::npos) << "no present line; standard error:\n" << err;
    const std::string line = err.substr(at, err.find('\n', at) - at);
    EXPECT_NE(line.find(GetParam().present), std::string::npos) << line;

    Picture logo = WaitFor(30000, IsLogo);
    if (logo.Empty()) Grab("no_logo");
    ASSERT_FALSE(logo.Empty()) << "no logo: " << last_ << "\nstandard error:\n" << game_->Stderr();
    // Through XWayland weston's window manager now and then places the
    // window as an ordinary one at first: the game asks again.
    if (!FillsTheScreen(logo)) logo = WaitFor(5000, [](const Picture& p) { return IsLogo(p) && FillsTheScreen(p); });
    Grab(logo.Empty() ? "not_full_screen" : "logo");
    EXPECT_FALSE(logo.Empty()) << "the window does not fill the screen";
  }

  bool WaitForEnd(int limitMs) {
    for (const std::int64_t end = NowMs() + limitMs; !game_->Ended() && NowMs() < end;) {
      weston_->Process().Stderr();
      SleepFor(5);
    }
    return game_->Ended();
  }

  void ExpectEndedWithZero() {
    ASSERT_TRUE(WIFEXITED(game_->Status())) << "ended by signal " << WTERMSIG(game_->Status());
    EXPECT_EQ(WEXITSTATUS(game_->Status()), 0) << game_->Stderr();
    EXPECT_EQ(game_->Stderr().find("cannot"), std::string::npos) << game_->Stderr();
  }

  std::string weston_program_, runtime_;
  xserver::Server outer_;
  Display* x_ = nullptr;  // the Xvfb weston runs in
  Window output_ = 0;
  std::unique_ptr<Weston> weston_;
  std::unique_ptr<Child> game_;
  Look last_;  // of the last picture a wait gave up on
};

TEST_P(WaylandDesktop, ShowsTheLogoTakesKeysAndEndsOnEscape) {
  ASSERT_NO_FATAL_FAILURE(StartGameToLogo());
  // Button 1 on the first logo goes on to the prologue, which opens on
  // black; a press a slow frame missed is pressed again.
  Picture prologue;
  for (int attempt = 0; attempt < 3 && prologue.Empty() && !game_->Ended(); ++attempt) {
    Press(XK_z);
    prologue = WaitFor(3000, [](const Picture& p) { return LookAt(p).black >= 0.5; });
  }
  ASSERT_FALSE(prologue.Empty()) << "Z did not leave the logo: " << last_ << "\n" << game_->Stderr();
  Grab("prologue");

  // Escape closes the game; a press a slow frame missed is pressed again.
  for (int attempt = 0; attempt < 3 && !game_->Ended(); ++attempt) {
    Press(XK_Escape, 300);
    WaitForEnd(5000);
  }
  ASSERT_TRUE(game_->Ended()) << "still running after Escape\n" << game_->Stderr();
  ExpectEndedWithZero();
}

TEST_P(WaylandDesktop, SigtermEndsItPromptly) {
  ASSERT_NO_FATAL_FAILURE(StartGameToLogo());
  const std::int64_t sent = NowMs();
  game_->Signal(SIGTERM);
  // It takes about a tenth of a second; the margin is for a loaded machine.
  ASSERT_TRUE(WaitForEnd(3000)) << "still running 3 s after SIGTERM\n" << game_->Stderr();
  RecordProperty("ms_to_end", static_cast<int>(NowMs() - sent));
  ExpectEndedWithZero();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WaylandDesktop,
    testing::Values(Way{false, "Native", "no window surface: SDL draws on Wayland only through OpenGL"},
                    Way{true, "XWayland", "present: software scaler ("}),
    [](const testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
