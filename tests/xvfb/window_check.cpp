// The real SDL backend on an X server without a window manager (Xvfb, as on
// a bare X server or a kiosk): the window fills the screen, the picture is
// scaled into the window's real size with its aspect kept and follows the
// window when its size changes, on both present paths. Each test starts its
// own Xvfb (displays :31 to :39 unless YURA_XVFB_DISPLAYS says "first-last")
// and is skipped where Xvfb is not installed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/scale.h"
#include "support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Mesa leaves a few small blocks behind in the OpenGL driver it unloads at
// exit, where LeakSanitizer can no longer name (or suppress) them; the leak
// check stays on for the surface path, which runs the same backend code.
extern "C" int __lsan_is_turned_off() {
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  return driver && std::string(driver) == "opengl";
}

namespace {

using plat::scale::Rect;
constexpr int kW = 640, kH = 480, kBlock = 40;

// The block that the second frame of a test changes.
constexpr int kChangedX = 5, kChangedY = 7;
bool g_changed = false;

std::uint32_t BlockColour(int bx, int by) {
  if (g_changed && bx == kChangedX && by == kChangedY) return 0xFFF0F0F0u;
  // Distinct, bright enough never to be taken for a black bar.
  return 0xFF000000u | std::uint32_t(40 + bx * 13) << 16 | std::uint32_t(40 + by * 17) << 8 |
         std::uint32_t(200 - bx * 5 - by * 3);
}

std::vector<std::uint32_t> TestFrame() {
  std::vector<std::uint32_t> f(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) f[y * kW + x] = BlockColour(x / kBlock, y / kBlock);
  return f;
}

class BareX : public ::testing::Test {
 protected:
  // Starts Xvfb at w x h on the first free display of the range; it ends by
  // itself when the last client (this process) lets go.
  void StartX(int w, int h) {
    if (xserver::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    // SDL keeps its first display for the life of the process.
    static bool ran = false;
    if (ran) GTEST_SKIP() << "one test per process (as ctest runs them)";
    ran = true;
    int first = 31, last = 39;
    if (const char* range = std::getenv("YURA_XVFB_DISPLAYS")) std::sscanf(range, "%d-%d", &first, &last);
    char screen[32];
    std::snprintf(screen, sizeof screen, "%dx%dx24", w, h);
    xvfb_ = xserver::Start(first, last, {"-screen", "0", screen, "-terminate"});
    ASSERT_GE(xvfb_.display, 0) << "no display free in " << first << "-" << last;
    x_ = XOpenDisplay(xvfb_.Name().c_str());
    if (!x_) xserver::Stop(xvfb_);  // without a client it would never end
    ASSERT_NE(x_, nullptr) << "cannot open " << xvfb_.Name();
    setenv("DISPLAY", xvfb_.Name().c_str(), 1);
  }

  void TearDown() override {
    if (plat::backend::WindowOpen()) plat::backend::CloseWindow();
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
    // The X server goes when SDL, its last client, lets go as the process ends.
  }

  std::uint32_t Pixel(XImage* img, int x, int y) { return 0xFF000000u | std::uint32_t(XGetPixel(img, x, y)); }

  // Presents the test frame until the screen shows it in `place` (bars black
  // around it inside `window`), or fails after a few seconds.
  void ExpectPicture(const Rect& window, const Rect& place) {
    const auto frame = TestFrame();
    std::string why;
    for (int attempt = 0; attempt < 40; ++attempt) {
      plat::backend::Event e;
      while (plat::backend::PollEvent(e)) {
      }
      ASSERT_TRUE(plat::backend::PresentFrame(frame.data(), kW, kH, false));
      XSync(x_, False);
      XImage* img = XGetImage(x_, DefaultRootWindow(x_), window.x, window.y, window.w, window.h, AllPlanes, ZPixmap);
      ASSERT_NE(img, nullptr);
      why = Compare(img, place);
      XDestroyImage(img);
      if (why.empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << why;
  }

  std::string Compare(XImage* img, const Rect& place) {
    // The middle of every block shows the block's colour exactly.
    for (int by = 0; by < kH / kBlock; ++by)
      for (int bx = 0; bx < kW / kBlock; ++bx) {
        const int x = place.x + (bx * kBlock + kBlock / 2) * place.w / kW;
        const int y = place.y + (by * kBlock + kBlock / 2) * place.h / kH;
        if (Pixel(img, x, y) != BlockColour(bx, by))
          return "block " + std::to_string(bx) + "," + std::to_string(by) + " is not at " + std::to_string(x) + "," +
                 std::to_string(y);
      }
    // The picture reaches its edges: corner pixels are the corner blocks'.
    if (Pixel(img, place.x, place.y) != BlockColour(0, 0) ||
        Pixel(img, place.x + place.w - 1, place.y + place.h - 1) != BlockColour(15, 11))
      return "the picture does not reach its corners";
    // Everything around it is black.
    for (int y = 0; y < img->height; y += 3)
      for (int x = 0; x < img->width; x += 3) {
        const bool inside = x >= place.x && x < place.x + place.w && y >= place.y && y < place.y + place.h;
        if (!inside && Pixel(img, x, y) != 0xFF000000u)
          return "the bar at " + std::to_string(x) + "," + std::to_string(y) + " is not black";
      }
    return "";
  }

  Window GameWindow() {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable) found = children[i];
      }
      XFree(children);
    }
    return found;
  }

  Display* x_ = nullptr;
  xserver::Server xvfb_;
};

struct Case {
  const char* name;
  const char* renderDriver;
  int screenW, screenH;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WindowFill : public BareX, public ::testing::WithParamInterface<Case> {};

TEST_P(WindowFill, FillsTheScreenAndFollowsTheWindowSize) {
  const auto& c = GetParam();
  StartX(c.screenW, c.screenH);
  if (HasFatalFailure() || IsSkipped()) return;
  setenv("SDL_RENDER_DRIVER", c.renderDriver, 1);
  ASSERT_TRUE(plat::backend::OpenWindow("window check", kW, kH, nullptr));
  ExpectPicture(Rect{0, 0, c.screenW, c.screenH}, plat::scale::Fit(kW, kH, c.screenW, c.screenH));
  if (HasFatalFailure()) return;
  // One block changes: only it is scaled and handed over again.
  g_changed = true;
  ExpectPicture(Rect{0, 0, c.screenW, c.screenH}, plat::scale::Fit(kW, kH, c.screenW, c.screenH));
  if (HasFatalFailure()) return;

  // Something else resizes the window: the picture follows its new size.
  const Window w = GameWindow();
  ASSERT_NE(w, 0u);
  XMoveResizeWindow(x_, w, 0, 0, 800, 300);
  XSync(x_, False);
  ExpectPicture(Rect{0, 0, 800, 300}, plat::scale::Fit(kW, kH, 800, 300));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, WindowFill,
                         ::testing::Values(Case{"surface_4_3", "software", 1024, 768},
                                           Case{"surface_wide", "software", 1280, 720},
                                           Case{"renderer_4_3", "opengl", 1024, 768},
                                           Case{"renderer_wide", "opengl", 1280, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
