// The real game on X screens SDL has no window surface for: deep colour
// (depth 30, as 10-bit monitors are set up) and 8 bits, where without a
// hardware OpenGL (as on Xvfb) it writes the window's own pixels through
// Xlib. On each, with
// no window manager, the logos, a conversation and a stage show and play:
// the window's pixels are read back and decoded through its visual, keys go
// in through XTest, and Escape ends it. Each test starts its own Xvfb
// (displays :100 to :140) and is skipped where Xvfb is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend/headless.h"
#include "support/child_process.h"
#include "support/game_harness.h"
#include "support/screen_picture.h"
#include "support/scratch.h"
#include "support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status  // a child's status below

namespace {

using testproc::Child;
using testproc::NowMs;
using testproc::SleepFor;

// `before`, `n`, `after`: built by appending, as GCC 12 warns falsely about a
// literal + std::to_string.
std::string Text(const char* before, int n, const char* after = "") {
  std::string s = before;
  s += std::to_string(n);
  s += after;
  return s;
}

// The real game on `display`, in the generated data.
std::unique_ptr<Child> StartGame(const std::string& display, const std::string& dir = harness::DataDir(),
                                 std::vector<std::string> env = {}) {
  for (const char* e : {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}) env.push_back(e);
  env.push_back("DISPLAY=" + display);
  // In the sanitizer build: what the libraries under SDL keep (a GL driver
  // unloaded before exit) is not ours to report.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
  return std::make_unique<Child>(std::vector<std::string>{YURA_GAME}, dir, env);
}

int Red(std::uint32_t c) { return static_cast<int>(c >> 16 & 255); }
int Green(std::uint32_t c) { return static_cast<int>(c >> 8 & 255); }
int Blue(std::uint32_t c) { return static_cast<int>(c & 255); }

// What the checks look at in a picture.
struct Look {
  double white = 0, black = 0;  // shares of near-white and near-black pixels
  double commonest = 0;         // share of the most frequent colour
  int colours = 0;              // distinct colours at 5 bits a channel
};

Look LookAt(const Picture& p) {
  Look l;
  if (p.Empty()) return l;
  std::vector<int> bins(1 << 15);
  std::size_t white = 0, black = 0;
  for (std::uint32_t c : p.rgb) {
    const int r = Red(c), g = Green(c), b = Blue(c);
    white += r >= 235 && g >= 235 && b >= 235;
    black += r <= 32 && g <= 32 && b <= 32;
    ++bins[static_cast<std::size_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)];
  }
  const double n = static_cast<double>(p.rgb.size());
  l.white = static_cast<double>(white) / n;
  l.black = static_cast<double>(black) / n;
  l.commonest = *std::max_element(bins.begin(), bins.end()) / n;
  l.colours = static_cast<int>(std::count_if(bins.begin(), bins.end(), [](int v) { return v > 0; }));
  return l;
}

std::ostream& operator<<(std::ostream& os, const Look& l) {
  return os << "white " << l.white << ", black " << l.black << ", commonest colour " << l.commonest << ", "
            << l.colours << " colours";
}

// A real picture: many colours, no one colour all over, not black.
bool IsPicture(const Look& l) { return l.colours >= 40 && l.commonest < 0.98 && l.black < 0.9; }

// The share of pixels that differ clearly between two pictures of one size.
double Differs(const Picture& a, const Picture& b) {
  if (a.Empty() || a.rgb.size() != b.rgb.size()) return 1.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const std::uint32_t x = a.rgb[i], y = b.rgb[i];
    n += std::abs(Red(x) - Red(y)) + std::abs(Green(x) - Green(y)) + std::abs(Blue(x) - Blue(y)) > 60;
  }
  return static_cast<double>(n) / static_cast<double>(a.rgb.size());
}

// Our own connection to the display: finds the game's window, reads its
// pixels back and sends keys as a keyboard would.
class Screen {
 public:
  explicit Screen(const std::string& name) : x_(XOpenDisplay(name.c_str())) {
    // The game's window can go between a look for it and a read of it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Screen() {
    if (x_) XCloseDisplay(x_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool Open() const { return x_ != nullptr; }

  bool HasXTest() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(x_, &event, &error, &major, &minor);
  }

  // The shown top-level windows of process `pid`.
  std::vector<Window> WindowsOf(pid_t pid) {
    std::vector<Window> found;
    const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) return found;
    for (unsigned i = 0; i < n; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      XWindowAttributes a;
      if (XGetWindowProperty(x_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          data && items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid) &&
          XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable)
        found.push_back(children[i]);
      if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
  }
  // The largest of them, the game's own (0 when there is none).
  Window WindowOf(pid_t pid) {
    Window best = 0;
    long area = -1;
    for (Window w : WindowsOf(pid)) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x_, w, &a) && long{a.width} * a.height > area) {
        area = long{a.width} * a.height;
        best = w;
      }
    }
    return best;
  }

  // The window's pixels as the screen shows them: pixel values decoded
  // through the colour map the screen has installed, whichever client's it
  // is. `visual` names the window's visual; empty when it cannot be read.
  Picture Read(Window w, std::string* visual = nullptr) {
    Picture p;
    XWindowAttributes a;
    if (!w || !XGetWindowAttributes(x_, w, &a) || a.map_state != IsViewable || !a.visual) return p;
    XImage* img = XGetImage(x_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (!img) return p;
    int maps = 0;
    Colormap* installed = XListInstalledColormaps(x_, w, &maps);
    const Colormap map = maps > 0 ? installed[0] : a.colormap;
    if (installed) XFree(installed);
    if (map != map_) colours_.clear();
    map_ = map;
    std::vector<XColor> ask;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const unsigned long px = XGetPixel(img, x, y);
        if (colours_.emplace(px, 0).second) ask.push_back(XColor{px, 0, 0, 0, 0, 0});
      }
    // In parts, each within a request's largest size.
    for (std::size_t at = 0; at < ask.size(); at += 8192)
      XQueryColors(x_, map, ask.data() + at, static_cast<int>(std::min<std::size_t>(8192, ask.size() - at)));
    for (const auto& c : ask)
      colours_[c.pixel] = std::uint32_t(c.red >> 8) << 16 | std::uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
    p.width = a.width;
    p.height = a.height;
    p.rgb.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        p.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(x)] =
            colours_[XGetPixel(img, x, y)];
    XDestroyImage(img);
    if (visual) {
      static const char* const kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                             "PseudoColor", "TrueColor", "DirectColor"};
      const int c = a.visual->c_class;
      *visual = std::string(c >= 0 && c < 6 ? kClasses[c] : "?") + " depth " + std::to_string(a.depth);
    }
    return p;
  }

  // The visual of class `c` at `depth`; 0 where the screen has none.
  VisualID VisualOf(int depth, int c) {
    XVisualInfo v{};
    return XMatchVisualInfo(x_, DefaultScreen(x_), depth, c, &v) ? v.visualid : 0;
  }

  void Hold(KeySym key, bool down) {
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), down ? True : False, 0);
    XFlush(x_);
  }
  // A press long enough to span several frames: a press and release within
  // one frame is not seen.
  void Press(KeySym key, int holdMs = 200) {
    Hold(key, true);
    SleepFor(holdMs);
    Hold(key, false);
  }

 private:
  Display* x_;
  Colormap map_ = 0;
  std::unordered_map<unsigned long, std::uint32_t> colours_;
};

bool Whitish(const Look& l) { return l.white >= 0.5; }
bool Blackish(const Look& l) { return l.black >= 0.5; }

struct DepthCase {
  int depth;
  const char* path;  // what the present line names
};
void PrintTo(const DepthCase& c, std::ostream* os) { *os << "depth " << c.depth; }

class ScreenDepth : public testing::TestWithParam<DepthCase> {
 protected:
  void SetUp() override {
    if (xserver::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    server_ = xserver::Start(100, 140, {"-screen", "0", Text("1024x768x", GetParam().depth)});
    ASSERT_GE(server_.display, 0) << "no display free in :100 to :140";
    screen_ = std::make_unique<Screen>(server_.Name());
    ASSERT_TRUE(screen_->Open()) << "cannot connect to " << server_.Name();
    ASSERT_TRUE(screen_->HasXTest()) << "Xvfb without XTest";
  }
  // The game before its server: a server that goes first would end it with
  // an error, and our connection too.
  void TearDown() override {
    game_.reset();
    screen_.reset();
    xserver::Stop(server_);
  }

  // Reads the game's window, saved under the test output folder as `name`
  // so that a person can look at it.
  Picture Grab() { return screen_->Read(screen_->WindowOf(game_->Pid())); }
  void Save(const Picture& p, const std::string& name) {
    SavePicture(p, Text("depth", GetParam().depth, "_") + name);
  }

  // Reads the window every 100 ms or so until `done` takes a picture, for up
  // to `limitMs`; the last picture read, empty when the game ended first.
  Picture WaitFor(int limitMs, const std::function<bool(const Picture&, const Look&)>& done) {
    Picture last;
    for (const std::int64_t end = NowMs() + limitMs; NowMs() < end; SleepFor(100)) {
      if (game_->Ended()) return {};
      Picture p = Grab();
      if (p.Empty()) continue;
      last = std::move(p);
      if (done(last, LookAt(last))) return last;
    }
    last_ = LookAt(last);
    return {};
  }

  // A picture that holds still for a moment (bar what moves in a scene):
  // read twice, 300 ms apart, and alike.
  Picture Settled(const Picture& first) {
    SleepFor(300);
    Picture again = Grab();
    return Differs(first, again) < 0.15 ? again : Picture{};
  }

  xserver::Server server_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Child> game_;
  Look last_;  // of the last picture a wait gave up on

  // Button 1 skips the logos, then the prologue (black at first), to the
  // title; a press that a slow frame missed is pressed again.
  Picture SkipToTitle() {
    Picture title;
    for (const std::int64_t end = NowMs() + 60000; title.Empty() && NowMs() < end && !game_->Ended();) {
      screen_->Press(XK_z);
      title = WaitFor(1500, [](const Picture&, const Look& l) { return !Whitish(l) && !Blackish(l) && IsPicture(l); });
      if (!title.Empty()) title = Settled(title);
    }
    return title;
  }
};

TEST_P(ScreenDepth, LogosConversationAndStageShowAndPlay) {
  const DepthCase& c = GetParam();
  game_ = StartGame(server_.Name());
  ASSERT_TRUE(game_->Started());
  const std::string what = "\nstandard error:\n";

  // The one line that says how frames reach the screen.
  for (const std::int64_t end = NowMs() + 30000;
       game_->Stderr().find("present:") == std::string::npos && !game_->Ended() && NowMs() < end;)
    SleepFor(20);
  const std::string& err = game_->Stderr();
  const std::size_t at = err.find("present:");
  ASSERT_NE(at, std::string::npos) << "no present line" << what << err;
  const std::string line = err.substr(at, err.find('\n', at) - at);
  EXPECT_NE(line.find(c.path), std::string::npos) << line;

  // The first logo: a light picture on white.
  Picture logo = WaitFor(30000, [](const Picture&, const Look& l) { return Whitish(l) && IsPicture(l) && l.white < 0.97; });
  ASSERT_FALSE(logo.Empty()) << "no logo: " << last_ << what << game_->Stderr();
  std::string visual;
  screen_->Read(screen_->WindowOf(game_->Pid()), &visual);
  Save(logo, "logo");

  Picture title = SkipToTitle();
  ASSERT_FALSE(title.Empty()) << "no title: " << last_ << what << game_->Stderr();
  Save(title, "title");
  // Its labels are black on a near-white box: both ends of the range show
  // as they are.
  const Look titleLook = LookAt(title);
  EXPECT_GT(titleLook.black, 0.002) << "no black in the title (" << visual << "): " << titleLook;
  EXPECT_GT(titleLook.white, 0.02) << "no white in the title (" << visual << "): " << titleLook;

  // "PLAY": the first conversation, a telephone call. Where the cursor step
  // was missed "PROLOGUE" starts the prologue: back to the title, again.
  Picture talk;
  for (int attempt = 0; attempt < 3 && talk.Empty() && !game_->Ended(); ++attempt) {
    screen_->Press(XK_Down);
    SleepFor(600);
    screen_->Press(XK_z);
    bool prologue = false;
    talk = WaitFor(15000, [&](const Picture& p, const Look& l) {
      prologue = Blackish(l);
      return prologue || (IsPicture(l) && !Whitish(l) && Differs(p, title) > 0.4);
    });
    if (prologue) {
      talk = {};
      title = SkipToTitle();
    } else if (!talk.Empty()) {
      SleepFor(500);
      talk = Grab();
    }
  }
  ASSERT_FALSE(talk.Empty()) << "no conversation: " << last_ << what << game_->Stderr();
  Save(talk, "conversation");

  // Button 2 held turns a page every frame; after the last one the stage
  // begins (its title on black first, then the field fades in).
  screen_->Hold(XK_x, true);
  Picture stage = WaitFor(90000, [&](const Picture& p, const Look& l) {
    return IsPicture(l) && l.commonest < 0.5 && l.black < 0.3 && Differs(p, talk) > 0.5 && !Settled(p).Empty();
  });
  screen_->Hold(XK_x, false);
  ASSERT_FALSE(stage.Empty()) << "no stage: " << last_ << what << game_->Stderr();
  Save(stage, "stage");
  // It plays: things move on the field while it stays a stage.
  SleepFor(1000);
  const Picture later = Grab();
  EXPECT_GT(Differs(stage, later), 0.0005) << "the stage stands still";
  EXPECT_GT(Differs(later, talk), 0.5);

  for (const Picture* p : {&logo, &talk, &stage}) {
    const Look l = LookAt(*p);
    EXPECT_TRUE(IsPicture(l)) << l;
  }
  EXPECT_GT(Differs(logo, talk), 0.15);
  EXPECT_GT(Differs(logo, stage), 0.15);
  EXPECT_GT(Differs(talk, stage), 0.15);

  // Escape closes the game; a press a slow frame missed is pressed again.
  for (int attempt = 0; attempt < 3 && !game_->Ended(); ++attempt) {
    screen_->Press(XK_Escape, 300);
    for (const std::int64_t end = NowMs() + 5000; !game_->Ended() && NowMs() < end;) SleepFor(20);
  }
  ASSERT_TRUE(game_->Ended()) << "still running after Escape" << what << game_->Stderr();
  ASSERT_TRUE(WIFEXITED(game_->Status())) << "ended by signal " << WTERMSIG(game_->Status());
  EXPECT_EQ(WEXITSTATUS(game_->Status()), 0) << game_->Stderr();
  EXPECT_EQ(game_->Stderr().find("ERROR"), std::string::npos) << game_->Stderr();
  EXPECT_EQ(game_->Stderr().find("cannot draw"), std::string::npos) << game_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepth,
                         testing::Values(DepthCase{30, "present: software scaler through Xlib, DirectColor 30-bit ("},
                                         DepthCase{8, "present: software scaler through Xlib"}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                           return Text("Depth", info.param.depth);
                         });

// On an 8-bit screen of every visual class (the screen's default, and the
// window's, as on 8-bit hardware), the game's error box shows: drawn in
// memory and put through Xlib, it is light with dark text, read through
// the colour map the screen has installed.
struct BoxCase {
  const char* name;
  int visualClass;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class EightBitBox : public testing::TestWithParam<BoxCase> {
 protected:
  void TearDown() override {
    game_.reset();
    screen_.reset();
    xserver::Stop(server_);
  }
  xserver::Server server_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Child> game_;
};

TEST_P(EightBitBox, TheErrorBoxShows) {
  namespace fs = std::filesystem;
  if (xserver::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
  const BoxCase& c = GetParam();
  server_ = xserver::Start(100, 140, {"-screen", "0", "1024x768x8", "-cc", std::to_string(c.visualClass)});
  ASSERT_GE(server_.display, 0) << "no display free in :100 to :140";
  screen_ = std::make_unique<Screen>(server_.Name());
  ASSERT_TRUE(screen_->Open());
  const VisualID visual = screen_->VisualOf(8, c.visualClass);
  ASSERT_NE(visual, 0u);
  // The first logo's picture is missing: a box says so.
  const std::string dir = scratch::Path(c.name);
  fs::copy(harness::DataDir(), dir, fs::copy_options::recursive);
  ASSERT_TRUE(fs::remove(dir + "/img/back/pim.png"));
  game_ = StartGame(server_.Name(), dir, {"SDL_VIDEO_X11_WINDOW_VISUALID=" + std::to_string(visual)});
  ASSERT_TRUE(game_->Started());
  ASSERT_TRUE(game_->WaitForStderr("ERROR: ", 30000)) << game_->Stderr();
  // Dithered, its pixels are of the screen's few levels: what counts is
  // their mean, light, and the text's dark pixels.
  Picture box;
  double mean = 0, dark = 0;
  for (const std::int64_t end = NowMs() + 10000; NowMs() < end && !game_->Ended(); SleepFor(100)) {
    const Window game = screen_->WindowOf(game_->Pid());
    for (Window w : screen_->WindowsOf(game_->Pid()))
      if (w != game) box = screen_->Read(w);
    double sum = 0, n = 0;
    for (std::uint32_t px : box.rgb) {
      const double level = (Red(px) + Green(px) + Blue(px)) / 3.0;
      sum += level;
      n += level <= 60;
    }
    mean = box.Empty() ? 0 : sum / static_cast<double>(box.rgb.size());
    dark = box.Empty() ? 0 : n / static_cast<double>(box.rgb.size());
    if (mean >= 200 && dark > 0.002) break;
  }
  ASSERT_FALSE(box.Empty()) << "no box" << game_->Stderr();
  SavePicture(box, std::string("box_") + c.name);
  EXPECT_GE(mean, 200) << "a dark box";
  EXPECT_GT(dark, 0.002) << "no text";
}

INSTANTIATE_TEST_SUITE_P(Classes, EightBitBox,
                         testing::Values(BoxCase{"PseudoColor", PseudoColor}, BoxCase{"StaticColor", StaticColor},
                                         BoxCase{"TrueColor", TrueColor}, BoxCase{"DirectColor", DirectColor},
                                         BoxCase{"StaticGray", StaticGray}, BoxCase{"GrayScale", GrayScale}),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
