// The real SDL backend on an X server without a window manager (Xvfb, as on
// a bare X server or a kiosk): the window fills the screen, the picture is
// scaled into the window's real size with its aspect kept and follows the
// window when its size changes, on every present path and on screens of 30,
// 16, 15 and 8 bits (each class of 8-bit visual). Each test starts its own Xvfb (displays :200 to :399 unless
// YURA_XVFB_DISPLAYS says "first-last") and is skipped where Xvfb is not
// installed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/engine/scale.h"
#include "platform/backend/window_readback.h"
#include "platform/backend/x11_image.h"
#include "support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Mesa leaves a few small blocks behind in the OpenGL driver it unloads at
// exit, where LeakSanitizer can no longer name (or suppress) them; the leak
// check stays on for the surface and Xlib paths, which run the same backend
// code.
bool g_openGl = false;  // a test drew through OpenGL without asking for it
extern "C" int __lsan_is_turned_off() {
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  return g_openGl || (driver && std::string(driver) == "opengl");
}

namespace {

namespace look {
std::string Hex(std::uint32_t c);
}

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
  void StartX(int w, int h, int depth = 24, const std::vector<std::string>& more = {}) {
    if (xserver::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    // SDL keeps its first display for the life of the process.
    static bool ran = false;
    if (ran) GTEST_SKIP() << "one test per process (as ctest runs them)";
    ran = true;
    // Room for every test of this file at once: ctest runs them side by side.
    int first = 200, last = 399;
    if (const char* range = std::getenv("YURA_XVFB_DISPLAYS")) std::sscanf(range, "%d-%d", &first, &last);
    char screen[32];
    std::snprintf(screen, sizeof screen, "%dx%dx%d", w, h, depth);
    std::vector<std::string> args = {"-screen", "0", screen, "-terminate"};
    args.insert(args.end(), more.begin(), more.end());
    xvfb_ = xserver::Start(first, last, args);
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

  // The screen's pixel values as colours, as the screen shows them: through
  // the colour map installed (the one the screen has), whichever window's
  // it is. Learn asks the server for the values of `img` not known yet.
  Colormap Installed() {
    int n = 0;
    Colormap* maps = XListInstalledColormaps(x_, DefaultRootWindow(x_), &n);
    const Colormap m = n > 0 ? maps[0] : 0;
    if (maps) XFree(maps);
    return m;
  }
  void Learn(XImage* img) {
    const Colormap map = Installed();
    if (map != map_) colours_.clear();
    map_ = map;
    std::vector<XColor> ask;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        if (colours_.emplace(p, 0).second) ask.push_back(XColor{p, 0, 0, 0, 0, 0});
      }
    if (!ask.empty()) XQueryColors(x_, map, ask.data(), static_cast<int>(ask.size()));
    auto level = [](unsigned short v) { return std::uint32_t((v * 255u + 32767u) / 65535u); };
    for (const auto& c : ask) colours_[c.pixel] = 0xFF000000u | level(c.red) << 16 | level(c.green) << 8 | level(c.blue);
  }
  std::uint32_t Pixel(XImage* img, int x, int y) { return colours_[XGetPixel(img, x, y)]; }

  // The colour a block should show: on a grey screen its luminance.
  std::uint32_t Want(std::uint32_t c) const {
    if (!grey_) return c;
    const std::uint32_t l = ((c >> 16 & 255) * 30 + (c >> 8 & 255) * 59 + (c & 255) * 11 + 50) / 100;
    return 0xFF000000u | l << 16 | l << 8 | l;
  }

  // Whether the pixels around (x, y) show `want`: within the screen's
  // precision (exactly on a 24-bit one), and on a screen of few colours
  // (dithered) on average over the pattern's 4 x 4 pixels.
  bool Shows(XImage* img, int x, int y, std::uint32_t colour) {
    const std::uint32_t want = Want(colour);
    const int n = dithered_ ? 4 : 1;
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < n; ++dy)
      for (int dx = 0; dx < n; ++dx) {
        const std::uint32_t p = Pixel(img, x + dx, y + dy);
        for (int c = 0; c < 3; ++c) sum[c] += int(p >> (16 - 8 * c) & 255);
      }
    seen_ = 0;
    bool ok = true;
    for (int c = 0; c < 3; ++c) {
      const int mean = (sum[c] + n * n / 2) / (n * n);
      seen_ = seen_ << 8 | std::uint32_t(mean);
      ok = ok && std::abs(mean - int(want >> (16 - 8 * c) & 255)) <= tolerance_;
    }
    return ok;
  }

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
      Learn(img);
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
        if (!Shows(img, x, y, BlockColour(bx, by)))
          return "block " + std::to_string(bx) + "," + std::to_string(by) + " is not at " + std::to_string(x) + "," +
                 std::to_string(y) + ": " + look::Hex(seen_) + " for " + look::Hex(Want(BlockColour(bx, by)));
      }
    // The picture reaches its edges: corner pixels are the corner blocks'.
    const int in = dithered_ ? 3 : 0;
    if (!Shows(img, place.x, place.y, BlockColour(0, 0)) ||
        !Shows(img, place.x + place.w - 1 - in, place.y + place.h - 1 - in, BlockColour(15, 11)))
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

  // The window fills the w x h screen; one block changes and only it is
  // handed over again; then something else resizes the window and the
  // picture follows its new size.
  void ExpectFillAndFollow(int w, int h) {
    ExpectPicture(Rect{0, 0, w, h}, plat::scale::Fit(kW, kH, w, h));
    if (HasFatalFailure()) return;
    g_changed = true;
    ExpectPicture(Rect{0, 0, w, h}, plat::scale::Fit(kW, kH, w, h));
    if (HasFatalFailure()) return;
    const Window game = GameWindow();
    ASSERT_NE(game, 0u);
    XMoveResizeWindow(x_, game, 0, 0, 800, 300);
    XSync(x_, False);
    ExpectPicture(Rect{0, 0, 800, 300}, plat::scale::Fit(kW, kH, 800, 300));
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
  bool dithered_ = false, grey_ = false;
  std::uint32_t seen_ = 0;  // what the last look at a block saw
  int tolerance_ = 0;
  Colormap map_ = 0;
  std::unordered_map<unsigned long, std::uint32_t> colours_;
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
  ExpectFillAndFollow(c.screenW, c.screenH);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, WindowFill,
                         ::testing::Values(Case{"surface_4_3", "software", 1024, 768},
                                           Case{"surface_wide", "software", 1280, 720},
                                           Case{"renderer_4_3", "opengl", 1024, 768},
                                           Case{"renderer_wide", "opengl", 1280, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

// On the accelerated path only the frame crosses to OpenGL, and of it only
// what changed: a still frame hands over nothing, one changed block its
// strip's rows.
TEST_F(BareX, TheAcceleratedPathUploadsOnlyTheRowsThatChanged) {
  StartX(1440, 1080);
  if (HasFatalFailure() || IsSkipped()) return;
  setenv("SDL_RENDER_DRIVER", "opengl", 1);
  ASSERT_TRUE(plat::backend::OpenWindow("window check", kW, kH, nullptr));
  ASSERT_EQ(plat::backend::PresentPath(), "gpu");
  g_changed = false;
  const auto first = TestFrame();
  ASSERT_TRUE(plat::backend::PresentFrame(first.data(), kW, kH, false));
  const std::uint64_t whole = plat::backend::UploadedBytes();
  EXPECT_EQ(whole, std::uint64_t{kW} * kH * 4);
  ASSERT_TRUE(plat::backend::PresentFrame(first.data(), kW, kH, false));
  EXPECT_EQ(plat::backend::UploadedBytes(), whole) << "a still frame uploads nothing";
  g_changed = true;
  const auto second = TestFrame();
  ASSERT_TRUE(plat::backend::PresentFrame(second.data(), kW, kH, false));
  const std::uint64_t block = plat::backend::UploadedBytes() - whole;
  EXPECT_GE(block, std::uint64_t{kBlock} * kBlock * 4);
  EXPECT_LE(block, std::uint64_t{kW / 10} * kBlock * 4) << "more than the changed block's strip";
  // And the window shows it.
  ExpectPicture(Rect{0, 0, 1440, 1080}, plat::scale::Fit(kW, kH, 1440, 1080));
}

// Screens SDL has no window surface for or cannot draw on, and screens of
// fewer bits than ours. Deep colour, where OpenGL is software (as on Xvfb),
// and every class of 8-bit visual take Xlib, the screen's own pixels, and
// where asked for, OpenGL; 16- and 15-bit screens the window's surface.
// Fewer levels than 256 are dithered. What the window shows is read through
// the colour map the screen has installed, which on an 8-bit screen is the
// game's own (no window manager installs it), also after another client
// installed its map.
struct DepthCase {
  const char* name;
  int depth;
  int visualClass;  // the window's visual (the screen's default too); -1: SDL's choice
  const char* renderDriver;
  const char* path;
  bool dithered, grey;
  int tolerance;  // per channel, of 255
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class ScreenDepth : public BareX, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ScreenDepth, ThePictureShowsAndFollowsTheWindow) {
  const auto& c = GetParam();
  StartX(1024, 768, c.depth, c.visualClass >= 0 ? std::vector<std::string>{"-cc", std::to_string(c.visualClass)}
                                                : std::vector<std::string>{});
  if (HasFatalFailure() || IsSkipped()) return;
  if (c.visualClass >= 0) {
    XVisualInfo v{};
    ASSERT_TRUE(XMatchVisualInfo(x_, DefaultScreen(x_), c.depth, c.visualClass, &v));
    setenv("SDL_VIDEO_X11_WINDOW_VISUALID", std::to_string(v.visualid).c_str(), 1);
  }
  if (c.renderDriver)
    setenv("SDL_RENDER_DRIVER", c.renderDriver, 1);
  else
    unsetenv("SDL_RENDER_DRIVER");
  g_openGl = std::string(c.path) == "gpu";
  ASSERT_TRUE(plat::backend::OpenWindow("window check", kW, kH, nullptr));
  EXPECT_EQ(plat::backend::PresentPath(), c.path);
  dithered_ = c.dithered;
  grey_ = c.grey;
  tolerance_ = c.tolerance;
  ExpectFillAndFollow(1024, 768);
  if (HasFatalFailure()) return;
  if (c.depth == 30 && std::string(c.path) == "xlib") {
    // Each channel's 10 bits are v * 1023 / 255 rounded, exactly: the middle
    // of every block, in the window's own pixel values.
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x_, GameWindow(), &a));
    const Rect place = plat::scale::Fit(kW, kH, 800, 300);
    XImage* img = XGetImage(x_, GameWindow(), 0, 0, 800, 300, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    const unsigned long masks[3] = {a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask};
    for (int by = 0; by < kH / kBlock; ++by)
      for (int bx = 0; bx < kW / kBlock; ++bx) {
        const unsigned long p = XGetPixel(img, place.x + (bx * kBlock + kBlock / 2) * place.w / kW,
                                          place.y + (by * kBlock + kBlock / 2) * place.h / kH);
        for (int k = 0; k < 3; ++k) {
          int shift = 0;
          while (!(masks[k] >> shift & 1)) ++shift;
          const unsigned v = BlockColour(bx, by) >> (16 - 8 * k) & 255;
          EXPECT_EQ((p & masks[k]) >> shift, (v * 1023 + 127) / 255) << "block " << bx << "," << by << " channel " << k;
        }
      }
    XDestroyImage(img);
  }
  if (c.depth != 8) return;
  // Another client installs a map of its own, all black: the game's comes back.
  XVisualInfo pseudo{};
  ASSERT_TRUE(XMatchVisualInfo(x_, DefaultScreen(x_), 8, PseudoColor, &pseudo));
  const Colormap other = XCreateColormap(x_, DefaultRootWindow(x_), pseudo.visual, AllocAll);
  XInstallColormap(x_, other);
  XSync(x_, False);
  ASSERT_EQ(Installed(), other);
  ExpectPicture(Rect{0, 0, 800, 300}, plat::scale::Fit(kW, kH, 800, 300));
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ScreenDepth,
    ::testing::Values(DepthCase{"deep_colour_30", 30, -1, nullptr, "xlib", false, false, 0},
                      DepthCase{"deep_colour_30_opengl", 30, -1, "opengl", "gpu", false, false, 0},
                      DepthCase{"direct_colour_8", 8, -1, nullptr, "xlib", true, false, 14},
                      DepthCase{"pseudo_colour_8", 8, PseudoColor, nullptr, "xlib", true, false, 14},
                      DepthCase{"pseudo_colour_8_opengl", 8, PseudoColor, "opengl", "xlib", true, false, 14},
                      DepthCase{"pseudo_colour_8_software", 8, PseudoColor, "software", "xlib", true, false, 14},
                      DepthCase{"static_colour_8", 8, StaticColor, nullptr, "xlib", true, false, 14},
                      DepthCase{"true_colour_8", 8, TrueColor, nullptr, "xlib", true, false, 14},
                      DepthCase{"static_grey_8", 8, StaticGray, nullptr, "xlib", true, true, 14},
                      DepthCase{"grey_scale_8", 8, GrayScale, nullptr, "xlib", true, true, 14},
                      DepthCase{"high_colour_16", 16, -1, nullptr, "surface", true, false, 3},
                      DepthCase{"high_colour_15", 15, -1, nullptr, "surface", true, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture as the present paths draw it, read back from the window (the
// renderer's own read-back on the accelerated path), against our sharp
// scaler's output: the same pixels at whole scales; at other scales every
// pixel between its source pixel and a neighbour, and every source pixel's
// solid core within one screen pixel of the scaler's. The window is resized
// while it runs, through every size.
namespace look {

// Neighbours differ in every channel, so a blend of two is never one of them.
std::uint32_t Stripe(int i) {
  return 0xFF000000u | std::uint32_t(i * 53 % 200 + (i & 1) * 55) << 16 | std::uint32_t(i * 97 % 180 + (i & 1) * 70)
                                                                             << 8 |
         std::uint32_t((i & 1) ? 225 : 25);
}

enum class Kind { Pixels, Columns, Rows };

std::vector<std::uint32_t> Frame(Kind kind) {
  std::vector<std::uint32_t> f(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      f[y * kW + x] = kind == Kind::Columns ? Stripe(x)
                      : kind == Kind::Rows  ? Stripe(y)
                                            : Stripe(x * 7 + y * 13) ^ std::uint32_t(x * y & 0x3F);
  return f;
}

// Our scaler's picture of `frame` in a window of w x h.
std::vector<std::uint32_t> Scaled(const std::vector<std::uint32_t>& frame, int w, int h) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0xFF000000u);
  const Rect place = plat::scale::Fit(kW, kH, w, h);
  plat::scale::SharpScaler scaler;
  scaler.Configure(kW, kH, place.w, place.h);
  int first = 0, last = 0;
  scaler.Scale(frame.data(), kW, 0, kH - 1, out.data() + place.y * w + place.x, w, first, last);
  return out;
}

std::string Hex(std::uint32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "%06X", c & 0xFFFFFFu);
  return b;
}

bool Between(std::uint32_t v, std::uint32_t a, std::uint32_t b) {
  for (int sh = 0; sh < 24; sh += 8) {
    const int x = int(v >> sh & 255), p = int(a >> sh & 255), q = int(b >> sh & 255);
    if (x < std::min(p, q) - 1 || x > std::max(p, q) + 1) return false;
  }
  return true;
}

// Along one axis of a stripe frame: `line(d)` is the screen pixel d of the
// picture (0 .. dst-1) across the stripes.
template <typename Line>
std::string CheckAxis(int src, int dst, Line line) {
  for (int d = 0; d < dst; ++d) {
    const int own = std::min(src - 1, static_cast<int>((2LL * d + 1) * src / (2LL * dst)));
    const std::uint32_t v = line(d);
    const bool ok = Between(v, Stripe(own), Stripe(std::max(0, own - 1))) ||
                    Between(v, Stripe(own), Stripe(std::min(src - 1, own + 1)));
    if (!ok) return "pixel " + std::to_string(d) + " is " + Hex(v) + ", not between source " + std::to_string(own) +
                    " and a neighbour";
  }
  if (dst < src) return "";
  // Solid cores: where the screen shows a source pixel exactly.
  const auto map = plat::scale::MapAxis(src, dst);
  std::vector<int> first(src, -1), last(src, -1), want0(src, -1), want1(src, -1);
  for (int d = 0; d < dst; ++d) {
    if (map.a[d] == map.b[d]) {
      if (want0[map.a[d]] < 0) want0[map.a[d]] = d;
      want1[map.a[d]] = d;
    }
    const std::uint32_t v = line(d);
    const int own = std::min(src - 1, static_cast<int>((2LL * d + 1) * src / (2LL * dst)));
    for (int k = std::max(0, own - 1); k <= std::min(src - 1, own + 1); ++k)
      if (v == Stripe(k)) {
        if (first[k] < 0) first[k] = d;
        last[k] = d;
      }
  }
  // Edges fall between screen pixels as the scaler places them: blended
  // pixels, not a nearest pick that moves edges by a whole pixel.
  int blended = 0, wanted = 0;
  for (int d = 0; d < dst; ++d) {
    wanted += map.a[d] != map.b[d];
    const std::uint32_t v = line(d);
    const int own = std::min(src - 1, static_cast<int>((2LL * d + 1) * src / (2LL * dst)));
    bool pure = false;
    for (int k = std::max(0, own - 1); k <= std::min(src - 1, own + 1); ++k) pure = pure || v == Stripe(k);
    blended += !pure;
  }
  if (blended < wanted / 2)
    return std::to_string(blended) + " blended pixels where the scaler has " + std::to_string(wanted);
  for (int k = 0; k < src; ++k)
    if (first[k] < 0 || std::abs(first[k] - want0[k]) > 1 || std::abs(last[k] - want1[k]) > 1)
      return "source " + std::to_string(k) + "'s core is " + std::to_string(first[k]) + ".." +
             std::to_string(last[k]) + ", the scaler's " + std::to_string(want0[k]) + ".." + std::to_string(want1[k]);
  return "";
}

}  // namespace look

class ReadBack : public BareX, public ::testing::WithParamInterface<const char*> {
 protected:
  // Presents `frame` until the window reads back at w x h (a resize takes a
  // few events to arrive), then returns what it shows.
  std::vector<std::uint32_t> Show(const std::vector<std::uint32_t>& frame, int w, int h) {
    std::vector<std::uint32_t> got;
    for (int attempt = 0; attempt < 60; ++attempt) {
      plat::backend::Event e;
      while (plat::backend::PollEvent(e)) {
      }
      EXPECT_TRUE(plat::backend::PresentFrame(frame.data(), kW, kH, false));
      int gw = 0, gh = 0;
      if (plat::backend::ReadBackWindow(got, gw, gh) && gw == w && gh == h) return got;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the window never read back at " << w << "x" << h;
    return {};
  }
};

TEST_P(ReadBack, LooksLikeOurScalerAtEverySize) {
  StartX(1440, 1080);
  if (HasFatalFailure() || IsSkipped()) return;
  setenv("SDL_RENDER_DRIVER", GetParam(), 1);
  ASSERT_TRUE(plat::backend::OpenWindow("window check", kW, kH, nullptr));
  const std::string want = std::string(GetParam()) == "software" ? "surface" : "gpu";
  ASSERT_EQ(plat::backend::PresentPath(), want);
  struct Size {
    int w, h;
  };
  // 2.25, 2, 1.5, 1 and 3 times along one axis; the window starts at the
  // screen's size and is then resized by someone else, as a desktop does.
  for (const Size size : {Size{1440, 1080}, Size{1280, 960}, Size{960, 720}, Size{640, 480}, Size{1920, 1440}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    if (size.w != 1440) {
      const Window w = GameWindow();
      ASSERT_NE(w, 0u);
      XMoveResizeWindow(x_, w, 0, 0, static_cast<unsigned>(size.w), static_cast<unsigned>(size.h));
      XSync(x_, False);
    }
    const Rect place = plat::scale::Fit(kW, kH, size.w, size.h);
    const bool whole = place.w % kW == 0 && place.h % kH == 0;
    for (const auto kind : {look::Kind::Pixels, look::Kind::Columns, look::Kind::Rows}) {
      const auto frame = look::Frame(kind);
      const auto got = Show(frame, size.w, size.h);
      ASSERT_FALSE(got.empty());
      const auto ours = look::Scaled(frame, size.w, size.h);
      if (whole) {
        for (std::size_t i = 0; i < got.size(); ++i)
          ASSERT_EQ(look::Hex(got[i]), look::Hex(ours[i]))
              << "at " << i % size.w << "," << i / size.w << " (a whole scale draws our scaler's pixels)";
        continue;
      }
      // Black bars, then each axis through the middle of the other one.
      for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
          const bool bar = x < place.x || x >= place.x + place.w || y < place.y || y >= place.y + place.h;
          ASSERT_TRUE(!bar || got[y * size.w + x] == 0xFF000000u) << "bar at " << x << "," << y;
        }
      std::string why;
      if (kind == look::Kind::Columns)
        for (int y = place.y; y < place.y + place.h && why.empty(); y += 37)
          why = look::CheckAxis(kW, place.w, [&](int d) { return got[y * size.w + place.x + d]; });
      if (kind == look::Kind::Rows)
        for (int x = place.x; x < place.x + place.w && why.empty(); x += 41)
          why = look::CheckAxis(kH, place.h, [&](int d) { return got[(place.y + d) * size.w + x]; });
      EXPECT_EQ(why, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ReadBack, ::testing::Values("opengl", "software"),
                         [](const auto& info) { return std::string(info.param); });

// A 16- or 15-bit screen shows gradients (the title's sky, a stage's field)
// without bands and as light as a 24-bit one: seen through a 4 x 4 blur, the
// eye's view of a dither, the window is within 1.5 of 255 of our scaler's
// picture (RMSE); truncated to 5 bits it is off by about 4.
class FewBits : public BareX, public ::testing::WithParamInterface<int> {};

TEST_P(FewBits, GradientsShowAsOnATrueColourScreen) {
  const int w = 1024, h = 768;
  StartX(w, h, GetParam());
  if (HasFatalFailure() || IsSkipped()) return;
  unsetenv("SDL_RENDER_DRIVER");
  ASSERT_TRUE(plat::backend::OpenWindow("window check", kW, kH, nullptr));
  ASSERT_EQ(plat::backend::PresentPath(), "surface");
  std::vector<std::uint32_t> frame(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      frame[y * kW + x] = 0xFF000000u | std::uint32_t(60 + y * 150 / kH) << 16 | std::uint32_t(120 + x * 90 / kW) << 8 |
                          std::uint32_t(250 - y * 70 / kH - x * 30 / kW);
  ASSERT_TRUE(plat::backend::PresentFrame(frame.data(), kW, kH, false));
  XSync(x_, False);
  XImage* img = XGetImage(x_, DefaultRootWindow(x_), 0, 0, w, h, AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  Learn(img);
  const auto ours = look::Scaled(frame, w, h);
  const Rect place = plat::scale::Fit(kW, kH, w, h);
  double sum = 0;
  long count = 0;
  for (int y = place.y; y + 4 <= place.y + place.h; y += 2)
    for (int x = place.x; x + 4 <= place.x + place.w; x += 2)
      for (int c = 0; c < 3; ++c) {
        const int sh = 16 - 8 * c;
        int seen = 0, want = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) {
            seen += int(Pixel(img, x + dx, y + dy) >> sh & 255);
            want += int(ours[static_cast<std::size_t>(y + dy) * w + x + dx] >> sh & 255);
          }
        const double d = (seen - want) / 16.0;
        sum += d * d;
        ++count;
      }
  XDestroyImage(img);
  const double rmse = std::sqrt(sum / static_cast<double>(count));
  std::printf("depth %d: RMSE %.2f of 255 through a 4 x 4 blur\n", GetParam(), rmse);
  EXPECT_LE(rmse, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Depths, FewBits, ::testing::Values(16, 15),
                         [](const auto& info) { return "depth" + std::to_string(info.param); });

// The Xlib path's own requests on a window that went under it (a box's,
// closed in the wrong order) fail into its fallback: Close lets go, Open
// says why, and none reaches Xlib's own error handler, which would end the
// game. On an 8-bit DirectColor screen, where it gives the window a map.
TEST_F(BareX, TheXlibPathsRequestsOnAWindowGoneFailQuietly) {
  StartX(640, 480, 8);
  if (HasFatalFailure() || IsSkipped()) return;
  XVisualInfo v{};
  ASSERT_TRUE(XMatchVisualInfo(x_, DefaultScreen(x_), 8, DirectColor, &v));
  XSetWindowAttributes wa{};
  wa.colormap = XCreateColormap(x_, DefaultRootWindow(x_), v.visual, AllocNone);
  const Window w = XCreateWindow(x_, DefaultRootWindow(x_), 0, 0, 200, 100, 0, 8, InputOutput, v.visual,
                                 CWColormap | CWBorderPixel, &wa);
  XMapWindow(x_, w);
  XSync(x_, False);
  auto* display = reinterpret_cast<_XDisplay*>(x_);
  plat::present::XImagePresenter xlib;
  std::string why;
  ASSERT_TRUE(xlib.Open(display, w, why)) << why;
  const std::vector<std::uint32_t> grey(200 * 100, 0xFF808080u);
  const plat::present::PixelRect all{0, 0, 200, 100};
  EXPECT_TRUE(xlib.Put(grey.data(), 200, 100, &all, 1));
  XDestroyWindow(x_, w);
  XSync(x_, False);
  xlib.Close();
  EXPECT_FALSE(xlib.IsOpen());
  EXPECT_FALSE(xlib.Open(display, w, why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(plat::present::EvenDirectColourRamps(display, w));
  // The connection goes on.
  XSync(x_, False);
  EXPECT_NE(XDefaultRootWindow(x_), 0u);
}

// What the accelerated path holds on the graphics device can be lost: its
// render target's pixels (SDL_RENDER_TARGETS_RESET), or every texture
// (SDL_RENDER_DEVICE_RESET). The next frame, even a still one, draws the
// picture again, on a lost device into textures made anew.
class LostDevice : public BareX, public ::testing::WithParamInterface<SDL_EventType> {
 protected:
  // Presents until the window reads back at the screen's size.
  std::vector<std::uint32_t> Shown(const std::vector<std::uint32_t>& frame, bool same) {
    std::vector<std::uint32_t> got;
    for (int attempt = 0; attempt < 60; ++attempt) {
      plat::backend::Event e;
      while (plat::backend::PollEvent(e)) {
      }
      EXPECT_TRUE(plat::backend::PresentFrame(frame.data(), kW, kH, false, same));
      int w = 0, h = 0;
      if (plat::backend::ReadBackWindow(got, w, h) && w == 1440 && h == 1080) return got;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the window never read back at 1440x1080";
    return {};
  }
};

TEST_P(LostDevice, TheNextFrameIsDrawnAgain) {
  StartX(1440, 1080);
  if (HasFatalFailure() || IsSkipped()) return;
  setenv("SDL_RENDER_DRIVER", "opengl", 1);
  ASSERT_TRUE(plat::backend::OpenWindow("window check", kW, kH, nullptr));
  ASSERT_EQ(plat::backend::PresentPath(), "gpu");
  g_changed = false;
  const auto frame = TestFrame();
  const auto before = Shown(frame, false);
  ASSERT_FALSE(before.empty());
  const std::uint64_t whole = std::uint64_t{kW} * kH * 4, uploaded = plat::backend::UploadedBytes();
  // 2.25 x goes through the render target; lost, it shows magenta.
  ASSERT_TRUE(plat::backend::SpoilRenderTarget(0xFFFF00FFu));
  std::vector<std::uint32_t> spoilt;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::backend::ReadBackWindow(spoilt, w, h));
  ASSERT_EQ(look::Hex(spoilt[540 * 1440 + 720]), "FF00FF");

  SDL_Event lost{};
  lost.type = GetParam();
  ASSERT_EQ(SDL_PushEvent(&lost), 1);
  const auto after = Shown(frame, true);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i)
    ASSERT_EQ(look::Hex(after[i]), look::Hex(before[i])) << "at " << i % 1440 << "," << i / 1440;
  if (GetParam() == SDL_RENDER_DEVICE_RESET)
    EXPECT_EQ(plat::backend::UploadedBytes(), whole) << "the whole frame, into textures made anew";
  else
    EXPECT_EQ(plat::backend::UploadedBytes() - uploaded, whole) << "the whole frame again";
}

INSTANTIATE_TEST_SUITE_P(Resets, LostDevice, ::testing::Values(SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET),
                         [](const auto& info) {
                           return std::string(info.param == SDL_RENDER_DEVICE_RESET ? "device" : "targets");
                         });

// A window made huge and then small again gives the memory of the huge
// picture back, on every path: the process's resident memory comes back
// near what it was before.
struct ShrinkCase {
  const char* name;
  const char* renderDriver;  // nullptr: the game's own choice
  int depth;
  const char* path;
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

class Shrink : public BareX, public ::testing::WithParamInterface<ShrinkCase> {};

// Under AddressSanitizer freed memory waits in a quarantine first.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

std::int64_t ResidentBytes() {
  if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
  std::ifstream status("/proc/self/status");
  std::string key;
  std::int64_t kb = -1;
  while (status >> key)
    if (key == "VmRSS:" && status >> kb) break;
  return kb * 1024;
}

TEST_P(Shrink, TheMemoryOfAHugeWindowIsGivenBack) {
  const auto& c = GetParam();
  StartX(1280, 960, c.depth);
  if (HasFatalFailure() || IsSkipped()) return;
  if (c.renderDriver)
    setenv("SDL_RENDER_DRIVER", c.renderDriver, 1);
  else
    unsetenv("SDL_RENDER_DRIVER");
  // Without framebuffer objects the OpenGL renderer has no render targets.
  if (std::string(c.path) == "canvas")
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_framebuffer_object -GL_ARB_framebuffer_object", 1);
  ASSERT_TRUE(plat::backend::OpenWindow("window check", kW, kH, nullptr));
  ASSERT_EQ(plat::backend::PresentPath(), c.path);
  const Window game = GameWindow();
  ASSERT_NE(game, 0u);
  // A frame in motion: two pictures in turn.
  g_changed = false;
  const auto still = TestFrame();
  g_changed = true;
  const std::vector<std::uint32_t> frames[2] = {still, TestFrame()};
  // Presents frames until `done` says so or a few seconds have passed.
  auto presentUntil = [&](auto done) {
    for (int i = 0; i < 150; ++i) {
      plat::backend::Event e;
      while (plat::backend::PollEvent(e)) {
      }
      g_changed = i % 2;
      EXPECT_TRUE(plat::backend::PresentFrame(frames[i % 2].data(), kW, kH, false));
      if (done(i)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  presentUntil([](int i) { return i == 10; });
  const std::int64_t small = ResidentBytes();
  constexpr int kBigW = 6000, kBigH = 4500;
  constexpr std::int64_t kBig = std::int64_t{kBigW} * kBigH * 4;
  XMoveResizeWindow(x_, game, 0, 0, kBigW, kBigH);
  XSync(x_, False);
  std::int64_t big = 0;
  ASSERT_TRUE(presentUntil([&](int) { return (big = ResidentBytes()) > small + kBig / 2; }))
      << "the huge window never took memory: " << big / 1000000 << " MB, " << small / 1000000 << " MB before";
  XMoveResizeWindow(x_, game, 0, 0, 1280, 960);
  XSync(x_, False);
  std::int64_t after = 0;
  EXPECT_TRUE(presentUntil([&](int i) { return i >= 10 && (after = ResidentBytes()) < small + kBig / 8; }))
      << after / 1000000 << " MB after the shrink, " << small / 1000000 << " MB before, " << big / 1000000
      << " MB at " << kBigW << "x" << kBigH;
  std::fprintf(stderr, "resident: %lld MB, %lld MB at %dx%d, %lld MB after\n", static_cast<long long>(small >> 20),
               static_cast<long long>(big >> 20), kBigW, kBigH, static_cast<long long>(after >> 20));
}

INSTANTIATE_TEST_SUITE_P(EveryPath, Shrink,
                         ::testing::Values(ShrinkCase{"surface", "software", 24, "surface"},
                                           ShrinkCase{"surface_16", "software", 16, "surface"},
                                           ShrinkCase{"gpu", "opengl", 24, "gpu"},
                                           ShrinkCase{"canvas", "opengl", 24, "canvas"},
                                           ShrinkCase{"xlib", nullptr, 8, "xlib"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
