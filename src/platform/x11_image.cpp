#include "platform/x11_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plat::present {
namespace {

Display* D(_XDisplay* d) { return reinterpret_cast<Display*>(d); }
XImage* Img(void* p) { return static_cast<XImage*>(p); }

// While one is up, the display's failed requests are counted instead of
// going to Xlib's own handler, which ends the process: this path's requests
// fail into its fallback (a window gone under it, a map the server has no
// room for). Errors of earlier requests still go to the handler before.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : d_(d) {
    XSync(d_, False);
    was_ = XSetErrorHandler(Count);
    start_ = count_;
  }
  ~ErrorTrap() {
    XSync(d_, False);
    XSetErrorHandler(was_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Whether a request since the trap was set failed.
  bool Failed() {
    XSync(d_, False);
    return count_ != start_;
  }

 private:
  static int Count(Display*, XErrorEvent*) {
    ++count_;
    return 0;
  }
  static inline unsigned count_ = 0;
  Display* d_;
  XErrorHandler was_ = nullptr;
  unsigned start_ = 0;
};

// Even ramps for a DirectColor map: SDL's are uneven where a channel has
// fewer levels than the map has entries (on 16-bit screens mid red shows 48
// of 255 for 41; on 8-bit ones black shows dark blue, as blue has two bits).
std::vector<XColor> EvenRamps(const PixelWriter& channels) {
  const int levels[3] = {channels.Levels(0), channels.Levels(1), channels.Levels(2)};
  const int n = std::max({levels[0], levels[1], levels[2]});
  std::vector<XColor> ramp(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    XColor& c = ramp[static_cast<std::size_t>(i)];
    unsigned short* level[3] = {&c.red, &c.green, &c.blue};
    for (int k = 0; k < 3; ++k) {
      const int at = std::min(i, levels[k] - 1);
      c.pixel |= static_cast<unsigned long>(at) << channels.Shift(k);
      *level[k] = static_cast<unsigned short>(at * 65535 / (levels[k] - 1));
    }
    c.flags = DoRed | DoGreen | DoBlue;
  }
  return ramp;
}

}  // namespace

bool EvenDirectColourRamps(_XDisplay* display, unsigned long window) {
  if (!display || !window) return false;
  ErrorTrap trap(D(display));
  XWindowAttributes a{};
  PixelWriter channels;
  if (!XGetWindowAttributes(D(display), window, &a) || !a.visual || trap.Failed()) return false;
  if (a.visual->c_class != DirectColor) return true;
  if (!channels.ForMasks(a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask)) return false;
  std::vector<XColor> ramp = EvenRamps(channels);
  XStoreColors(D(display), a.colormap, ramp.data(), static_cast<int>(ramp.size()));
  return !trap.Failed();
}

bool XImagePresenter::Open(_XDisplay* display, unsigned long window, std::string& why) {
  Close();
  if (!display || !window) {
    why = "no window";
    return false;
  }
  ErrorTrap trap(D(display));
  XWindowAttributes a{};
  if (!XGetWindowAttributes(D(display), window, &a) || !a.visual || trap.Failed()) {
    why = "the window's attributes cannot be read";
    return false;
  }
  display_ = display;
  window_ = window;
  visual_ = a.visual;
  depth_ = a.depth;
  visualClass_ = a.visual->c_class;
  // Told when another map takes the place of the window's.
  XSelectInput(D(display), window, a.your_event_mask | ColormapChangeMask);
  const bool coloured = OpenColours(&a, why);
  gc_ = coloured ? XCreateGC(D(display), window, 0, nullptr) : nullptr;
  if (coloured && (!gc_ || trap.Failed())) why = "the X server refused the window's colours or graphics context";
  if (!coloured || !gc_ || trap.Failed()) {
    Close();
    return false;
  }
  ShowColours();
  return true;
}

bool XImagePresenter::OpenColours(const void* attributes, std::string& why) {
  const auto& a = *static_cast<const XWindowAttributes*>(attributes);
  Visual* v = a.visual;
  Display* d = D(display_);
  colormap_ = a.colormap;
  if (visualClass_ == TrueColor || visualClass_ == DirectColor) {
    if (!writer_.ForMasks(v->red_mask, v->green_mask, v->blue_mask)) {
      why = "the screen's colour masks are empty";
      return false;
    }
    if (visualClass_ != DirectColor) return true;
    // A DirectColor window shows each channel through a ramp in its colour
    // map; the window gets a map of its own with even ramps.
    const std::vector<XColor> ramp = EvenRamps(writer_);
    ownColormap_ = XCreateColormap(d, window_, v, AllocAll);
    XStoreColors(d, ownColormap_, const_cast<XColor*>(ramp.data()), static_cast<int>(ramp.size()));
    XSetWindowColormap(d, window_, ownColormap_);
    windowColormap_ = a.colormap;
    colormap_ = ownColormap_;
    return true;
  }
  // A colour map, allocated in the screen's own map where the window has
  // the screen's visual (shared with other programs, and the one shown
  // where no window manager installs maps), else in the window's.
  const int screen = DefaultScreen(d);
  if (v == DefaultVisual(d, screen)) {
    colormap_ = DefaultColormap(d, screen);
    XSetWindowColormap(d, window_, colormap_);
  }
  const int entries = std::max(2, v->map_entries);
  std::vector<XColor> all(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) all[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
  XQueryColors(d, colormap_, all.data(), entries);
  // A fixed map laid out as its masks say (3-3-2 colour) is written as true
  // colour is: its own levels, dithered.
  if (visualClass_ == StaticColor && writer_.ForMasks(v->red_mask, v->green_mask, v->blue_mask)) {
    bool even = true;
    for (const auto& c : all) {
      const unsigned short got[3] = {c.red, c.green, c.blue};
      for (int k = 0; k < 3; ++k) {
        const long top = writer_.Levels(k) - 1;
        const long want = static_cast<long>((c.pixel >> writer_.Shift(k)) & static_cast<unsigned long>(top)) * 65535 / top;
        even = even && std::labs(want - got[k]) <= 65535 / (4 * top);
      }
    }
    if (even) return true;
  }
  // Else a cube of levels per channel, six where the map has room for all
  // its colours, fewer where it has not: a dithered cell must show its
  // colour, or the area's average is off. The grey classes show each cell
  // as its luminance, which is what they can.
  const bool grey = visualClass_ == StaticGray || visualClass_ == GrayScale;
  for (int n = entries >= 216 ? 6 : entries >= 125 ? 5 : entries >= 64 ? 4 : entries >= 27 ? 3 : 2; n >= 2; --n) {
    std::vector<unsigned long> cube(static_cast<std::size_t>(n) * n * n, ~0ul);
    int missing = 0;
    for (int i = 0; i < n * n * n; ++i) {
      XColor c{};
      c.red = static_cast<unsigned short>(i / (n * n) * 65535 / (n - 1));
      c.green = static_cast<unsigned short>(i / n % n * 65535 / (n - 1));
      c.blue = static_cast<unsigned short>(i % n * 65535 / (n - 1));
      c.flags = DoRed | DoGreen | DoBlue;
      const XColor want = c;
      if (!XAllocColor(d, colormap_, &c)) {
        ++missing;
        continue;
      }
      allocated_.push_back(c.pixel);
      // A fixed map gives its nearest colour.
      const long near = 65535 / (4 * (n - 1));
      if (!grey && (std::labs(long{want.red} - c.red) > near || std::labs(long{want.green} - c.green) > near ||
                    std::labs(long{want.blue} - c.blue) > near)) {
        ++missing;
        continue;
      }
      cube[static_cast<std::size_t>(i)] = c.pixel;
    }
    if (missing > 0 && n > 2) {
      if (!allocated_.empty())
        XFreeColors(d, colormap_, allocated_.data(), static_cast<int>(allocated_.size()), 0);
      allocated_.clear();
      continue;
    }
    // Cells the map had no room for take its nearest colour.
    for (int i = 0; i < n * n * n && missing > 0; ++i) {
      if (cube[static_cast<std::size_t>(i)] != ~0ul) continue;
      const long r = i / (n * n) * 65535 / (n - 1), g = i / n % n * 65535 / (n - 1), b = i % n * 65535 / (n - 1);
      long long best = -1;
      for (const auto& c : all) {
        const long long dr = r - c.red, dg = g - c.green, db = b - c.blue;
        const long long dist = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (best < 0 || dist < best) {
          best = dist;
          cube[static_cast<std::size_t>(i)] = c.pixel;
        }
      }
    }
    writer_.ForCube(n, std::move(cube));
    break;
  }
  return true;
}

void XImagePresenter::ShowColours() {
  if (!display_) return;
  Display* d = D(display_);
  ErrorTrap trap(d);
  // Where a window manager runs, installing maps is its part (it installs
  // the focused window's); and a window that is not shown claims none.
  XWindowAttributes root{}, own{};
  if (!XGetWindowAttributes(d, DefaultRootWindow(d), &root) || (root.all_event_masks & SubstructureRedirectMask) ||
      !XGetWindowAttributes(d, window_, &own) || own.map_state != IsViewable)
    return;
  int n = 0;
  Colormap* installed = XListInstalledColormaps(d, window_, &n);
  const bool shown = installed && std::find(installed, installed + n, colormap_) != installed + n;
  if (installed) XFree(installed);
  if (!shown) XInstallColormap(d, colormap_);
}

void XImagePresenter::Notice(const void* xevent) {
  const auto* e = static_cast<const XEvent*>(xevent);
  if (display_ && e->type == ColormapNotify && e->xcolormap.window == window_ && !e->xcolormap.c_new &&
      e->xcolormap.state == ColormapUninstalled)
    ShowColours();
}

void XImagePresenter::Close() {
  if (image_) XDestroyImage(Img(image_));
  image_ = nullptr;
  imageW_ = imageH_ = 0;
  if (display_) {
    ErrorTrap trap(D(display_));
    if (!allocated_.empty())
      XFreeColors(D(display_), colormap_, allocated_.data(), static_cast<int>(allocated_.size()), 0);
    if (gc_) XFreeGC(D(display_), gc_);
    if (ownColormap_) {
      XSetWindowColormap(D(display_), window_, windowColormap_);
      XFreeColormap(D(display_), ownColormap_);
    }
  }
  ownColormap_ = windowColormap_ = colormap_ = 0;
  allocated_.clear();
  writer_ = PixelWriter();
  gc_ = nullptr;
  display_ = nullptr;
  window_ = 0;
}

bool XImagePresenter::WindowSize(int& w, int& h) const {
  XWindowAttributes a{};
  if (!display_ || !XGetWindowAttributes(D(display_), window_, &a)) return false;
  w = a.width;
  h = a.height;
  return w > 0 && h > 0;
}

std::string XImagePresenter::Describe() const {
  static const char* const kClasses[] = {"StaticGray", "GrayScale",   "StaticColor",
                                         "PseudoColor", "TrueColor", "DirectColor"};
  const char* name = visualClass_ >= 0 && visualClass_ < 6 ? kClasses[visualClass_] : "unknown";
  return std::string(name) + " " + std::to_string(depth_) + "-bit" + (writer_.Dithered() ? ", dithered" : "");
}

bool XImagePresenter::Resize(int w, int h) {
  if (image_ && imageW_ == w && imageH_ == h) return true;
  if (image_) XDestroyImage(Img(image_));
  image_ = nullptr;
  XImage* img = XCreateImage(D(display_), static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap, 0,
                             nullptr, static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  if (!img) return false;
  img->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(img->bytes_per_line), static_cast<std::size_t>(h)));
  if (!img->data) {
    XDestroyImage(img);
    return false;
  }
  // The pixels are written in this machine's order; Xlib swaps them for a
  // server of the other order.
  const std::uint16_t probe = 1;
  img->byte_order = *reinterpret_cast<const std::uint8_t*>(&probe) ? LSBFirst : MSBFirst;
  XInitImage(img);
  image_ = img;
  imageW_ = w;
  imageH_ = h;
  return true;
}

bool XImagePresenter::Put(const std::uint32_t* argb, int w, int h, const PixelRect* rects, int count) {
  if (!display_ || !argb || w <= 0 || h <= 0 || !Resize(w, h)) return false;
  XImage* img = Img(image_);
  for (int i = 0; i < count; ++i) {
    const int x0 = std::max(0, rects[i].x), y0 = std::max(0, rects[i].y);
    const int x1 = std::min(w, rects[i].x + rects[i].w), y1 = std::min(h, rects[i].y + rects[i].h);
    if (x1 <= x0 || y1 <= y0) continue;
    if (img->bits_per_pixel % 8 == 0 && img->bits_per_pixel <= 32) {
      writer_.Write(argb + static_cast<std::size_t>(y0) * w + x0, w, x0, y0, x1 - x0, y1 - y0,
                    img->data + static_cast<std::size_t>(y0) * img->bytes_per_line + x0 * (img->bits_per_pixel / 8),
                    img->bytes_per_line, img->bits_per_pixel / 8);
    } else {
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) XPutPixel(img, x, y, writer_.PixelFor(argb[static_cast<std::size_t>(y) * w + x], x, y));
    }
    XPutImage(D(display_), window_, gc_, img, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
              static_cast<unsigned>(y1 - y0));
  }
  XFlush(D(display_));
  return true;
}

}  // namespace plat::present
