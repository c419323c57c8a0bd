/*
 * Turns 32-bit canvas pixels into the pixel values of an X window's visual and sends them with
 * Xlib. Open reads the visual, settles the number of levels per channel and sets up any colour map
 * work, then has MakeShares build a lookup table from that. Put sizes a client-side image through
 * Resize, fills the changed rectangles by table lookup in PixelFor, and uploads them. Open must
 * succeed before anything is put, and Close must run while the window still exists, since it gives
 * server resources back.
 */
#include "platform/backend/x11_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plat::present {
namespace {

// Ordered dithering thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The level of `v` (0..255) among `levels` at threshold `t`: the nearest
// level below or above, chosen so that an area averages out to `v`.
int Level(int v, int levels, int t) {
  // With 256 levels or more plain rounding is enough and `t` plays no part; at exactly 256 the
  // result is `v` itself.
  if (levels >= 256) return (v * (levels - 1) + 127) / 255;
  // The threshold adds (2t+1)/32 of a level before rounding down. For v = 128 and 4 levels the
  // exact level is 1.506: t = 0..7 give 1 and t = 8..15 give 2. As the addition stays below one
  // level, 0 and 255 come out undithered.
  const int level = (v * (levels - 1) * 32 + (2 * t + 1) * 255) / (255 * 32);
  return std::min(level, levels - 1);
}

int Bits(unsigned long mask) {
  int n = 0;
  for (; mask; mask >>= 1) n += static_cast<int>(mask & 1);
  return n;
}

int Shift(unsigned long mask) {
  int n = 0;
  // A zero mask has no set bit to stop the loop below.
  if (!mask) return 0;
  for (; !(mask & 1); mask >>= 1) ++n;
  return n;
}

Display* D(_XDisplay* d) { return reinterpret_cast<Display*>(d); }
XImage* Img(void* p) { return static_cast<XImage*>(p); }

}  // namespace

bool XImagePresenter::Open(_XDisplay* display, unsigned long window, std::string& why) {
  // Opening again first gives back what an earlier window held, while display_ and window_ still
  // name it.
  Close();
  XWindowAttributes a{};
  if (!display || !window || !XGetWindowAttributes(D(display), window, &a) || !a.visual) {
    why = "the window's attributes cannot be read";
    return false;
  }
  Visual* v = a.visual;
  visual_ = v;
  depth_ = a.depth;
  visualClass_ = v->c_class;
  if (visualClass_ == TrueColor || visualClass_ == DirectColor) {
    const unsigned long masks[3] = {v->red_mask, v->green_mask, v->blue_mask};
    for (int c = 0; c < 3; ++c) {
      levels_[c] = 1 << std::min(16, Bits(masks[c]));
      shift_[c] = Shift(masks[c]);
      if (levels_[c] < 2) {
        why = "the screen's colour masks are empty";
        return false;
      }
    }
    mapped_ = false;
    // A DirectColor window shows each channel through a ramp in its colour
    // map. SDL's ramps are wrong where a channel has fewer levels than the
    // map has entries (black shows dark blue on 8-bit screens, whose blue
    // has two bits), so the window gets a map of its own with even ramps.
    if (visualClass_ == DirectColor) {
      const int n = std::max({levels_[0], levels_[1], levels_[2]});
      // The entries start zeroed, which the `|=` into pixel below relies on.
      std::vector<XColor> ramp(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        XColor& c = ramp[static_cast<std::size_t>(i)];
        unsigned short* level[3] = {&c.red, &c.green, &c.blue};
        for (int k = 0; k < 3; ++k) {
          // A channel with fewer levels repeats its last one. With 8, 8 and 4 levels, entry 5 sets
          // cell 5 of red and green and cell 3 of blue, again to full brightness.
          const int at = std::min(i, levels_[k] - 1);
          c.pixel |= static_cast<unsigned long>(at) << shift_[k];
          *level[k] = static_cast<unsigned short>(at * 65535 / (levels_[k] - 1));
        }
        c.flags = DoRed | DoGreen | DoBlue;
      }
      // AllocAll makes the cells writable by this client, as XStoreColors needs.
      ownColormap_ = XCreateColormap(D(display), window, v, AllocAll);
      XStoreColors(D(display), ownColormap_, ramp.data(), n);
      XSetWindowColormap(D(display), window, ownColormap_);
      // Kept so that Close can put it back.
      windowColormap_ = a.colormap;
    }
  } else {
    // A colour map: a cube of six levels per channel where it has room,
    // allocated in the screen's own map (shared with other programs, and
    // the one shown where no window manager installs maps).
    mapped_ = true;
    const int screen = DefaultScreen(D(display));
    colormap_ = a.colormap;
    if (v == DefaultVisual(D(display), screen)) {
      colormap_ = DefaultColormap(D(display), screen);
      XSetWindowColormap(D(display), window, colormap_);
    }
    const int entries = std::max(2, v->map_entries);
    // The largest cube that fits: 256 entries give 6 levels (216 cells), 64 give 3 (27 cells), 16
    // give 2 (8 cells). `n` is at least 2, so the divisions by n - 1 hold.
    const int n = entries >= 216 ? 6 : entries >= 27 ? 3 : 2;
    levels_[0] = levels_[1] = levels_[2] = n;
    // ~0ul marks a cell that has no pixel yet.
    cube_.assign(static_cast<std::size_t>(n) * n * n, ~0ul);
    for (int i = 0; i < n * n * n; ++i) {
      XColor c{};
      // Red is the most significant digit of the cell's index in base `n`. With n = 6, cell 123 is
      // 3*36 + 2*6 + 3: red 39321, green 26214, blue 39321.
      c.red = static_cast<unsigned short>(i / (n * n) * 65535 / (n - 1));
      c.green = static_cast<unsigned short>(i / n % n * 65535 / (n - 1));
      c.blue = static_cast<unsigned short>(i % n * 65535 / (n - 1));
      c.flags = DoRed | DoGreen | DoBlue;
      if (XAllocColor(D(display), colormap_, &c)) {
        cube_[static_cast<std::size_t>(i)] = c.pixel;
        // Only successful allocations are listed, one entry for each, so Close frees exactly as
        // many as were made.
        allocated_.push_back(c.pixel);
      }
    }
    // Cells the map had no room for take its nearest colour.
    if (std::count(cube_.begin(), cube_.end(), ~0ul) > 0) {
      std::vector<XColor> all(static_cast<std::size_t>(entries));
      for (int i = 0; i < entries; ++i) all[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
      XQueryColors(D(display), colormap_, all.data(), entries);
      for (int i = 0; i < n * n * n; ++i) {
        // A cell filled here borrows a pixel that this loop did not allocate, so it is not added
        // to allocated_.
        if (cube_[static_cast<std::size_t>(i)] != ~0ul) continue;
        const long r = i / (n * n) * 65535 / (n - 1), g = i / n % n * 65535 / (n - 1), b = i % n * 65535 / (n - 1);
        long long best = -1;
        for (const auto& c : all) {
          // The weighted squares can reach about 38 thousand million, too much for 32 bits. Green
          // counts most and blue least; on a tie the lower pixel stays.
          const long long dr = r - c.red, dg = g - c.green, db = b - c.blue;
          const long long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
          if (best < 0 || d < best) {
            best = d;
            cube_[static_cast<std::size_t>(i)] = c.pixel;
          }
        }
      }
    }
  }
  // Close frees from this map and ShowColours installs it, so it has to be settled before either
  // can run.
  if (!mapped_) colormap_ = ownColormap_ ? ownColormap_ : a.colormap;
  MakeShares();
  // From here on Close releases the server's resources; with display_ null it skips them, and
  // ShowColours does nothing.
  display_ = display;
  window_ = window;
  ShowColours();
  gc_ = XCreateGC(D(display), window, 0, nullptr);
  if (!gc_) {
    Close();
    why = "no graphics context for the window";
    return false;
  }
  return true;
}

void XImagePresenter::ShowColours() {
  // These classes have fixed colours.
  if (!display_ || visualClass_ == TrueColor || visualClass_ == StaticGray || visualClass_ == StaticColor) return;
  int n = 0;
  Colormap* installed = XListInstalledColormaps(D(display_), window_, &n);
  const bool shown = installed && std::find(installed, installed + n, colormap_) != installed + n;
  if (installed) XFree(installed);
  if (!shown) XInstallColormap(D(display_), colormap_);
}

void XImagePresenter::Close() {
  if (image_) XDestroyImage(Img(image_));
  image_ = nullptr;
  imageW_ = imageH_ = 0;
  if (display_) {
    if (!allocated_.empty())
      XFreeColors(D(display_), colormap_, allocated_.data(), static_cast<int>(allocated_.size()), 0);
    if (gc_) XFreeGC(D(display_), gc_);
    if (ownColormap_) {
      // The former map goes back before ours is freed, as freeing a map still set on a window
      // leaves that window with none.
      XSetWindowColormap(D(display_), window_, windowColormap_);
      XFreeColormap(D(display_), ownColormap_);
    }
  }
  ownColormap_ = windowColormap_ = 0;
  allocated_.clear();
  cube_.clear();
  gc_ = nullptr;
  display_ = nullptr;
  window_ = 0;
}

bool XImagePresenter::WindowSize(int& w, int& h) const {
  XWindowAttributes a{};
  if (!display_ || !XGetWindowAttributes(D(display_), window_, &a)) return false;
  w = a.width;
  h = a.height;
  // A zero size counts as failure, though `w` and `h` have been written by then.
  return w > 0 && h > 0;
}

std::string XImagePresenter::Describe() const {
  // Ordered by X's class numbers, StaticGray 0 to DirectColor 5, as visualClass_ is the index.
  static const char* const kClasses[] = {"StaticGray", "GrayScale",   "StaticColor",
                                         "PseudoColor", "TrueColor", "DirectColor"};
  const char* name = visualClass_ >= 0 && visualClass_ < 6 ? kClasses[visualClass_] : "unknown";
  // Channels of fewer than 256 levels are dithered, mapped or not (Level).
  const bool dithered = std::min({levels_[0], levels_[1], levels_[2]}) < 256;
  return std::string(name) + " " + std::to_string(depth_) + "-bit" + (dithered ? ", dithered" : "");
}

void XImagePresenter::MakeShares() {
  // The steps match the cube's order in Open: with 6 levels they are 36, 6 and 1, so levels 3, 2,
  // 3 add up to cell 123.
  const std::uint32_t steps[3] = {static_cast<std::uint32_t>(levels_[1] * levels_[2]),
                                  static_cast<std::uint32_t>(levels_[2]), 1};
  shares_.assign(3 * 16 * 256, 0);
  for (int c = 0; c < 3; ++c)
    for (int t = 0; t < 16; ++t)
      for (int v = 0; v < 256; ++v) {
        const auto level = static_cast<std::uint32_t>(Level(v, levels_[c], t));
        shares_[static_cast<std::size_t>((c * 16 + t) * 256 + v)] = mapped_ ? level * steps[c] : level << shift_[c];
      }
}

unsigned long XImagePresenter::PixelFor(std::uint32_t argb, int x, int y) const {
  // Each threshold has a block of 256 entries. At x = 5, y = 2 the threshold is 11, so red starts
  // at 2816, with green 4096 and blue 8192 entries further on. The pattern hangs on the window's
  // coordinates, so rectangles put separately join without a seam. The top byte of `argb` is
  // ignored.
  const std::uint32_t* at = shares_.data() + kBayer[y & 3][x & 3] * 256;
  const std::uint32_t sum = at[argb >> 16 & 255] + at[16 * 256 + (argb >> 8 & 255)] + at[32 * 256 + (argb & 255)];
  return mapped_ ? cube_[sum] : sum;
}

bool XImagePresenter::Resize(int w, int h) {
  if (image_ && imageW_ == w && imageH_ == h) return true;
  if (image_) XDestroyImage(Img(image_));
  // Cleared at once, so that a failure below leaves no dangling image and the next call tries
  // again.
  image_ = nullptr;
  XImage* img = XCreateImage(D(display_), static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap, 0,
                             nullptr, static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  if (!img) return false;
  // Allocated with calloc because XDestroyImage releases the data with free. bytes_per_line was
  // worked out by Xlib, from the 0 passed above.
  img->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(img->bytes_per_line), static_cast<std::size_t>(h)));
  if (!img->data) {
    XDestroyImage(img);
    return false;
  }
  // The pixels are written in this machine's order; Xlib swaps them for a
  // server of the other order.
  const std::uint16_t probe = 1;
  img->byte_order = *reinterpret_cast<const std::uint8_t*>(&probe) ? LSBFirst : MSBFirst;
  // Xlib picks the image's pixel functions from its fields, so they are chosen again after the
  // byte order changed.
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
    // Clipped to the canvas: x = -10 with a width of 50 becomes columns 0 to 39.
    const int x0 = std::max(0, rects[i].x), y0 = std::max(0, rects[i].y);
    const int x1 = std::min(w, rects[i].x + rects[i].w), y1 = std::min(h, rects[i].y + rects[i].h);
    if (x1 <= x0 || y1 <= y0) continue;
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* row = argb + static_cast<std::size_t>(y) * w;
      char* out = img->data + static_cast<std::size_t>(y) * img->bytes_per_line;
      // The common sizes are stored directly; others, such as packed 24-bit, go through XPutPixel,
      // at a call per pixel.
      switch (img->bits_per_pixel) {
        case 8:
          for (int x = x0; x < x1; ++x) out[x] = static_cast<char>(PixelFor(row[x], x, y));
          break;
        case 16:
          for (int x = x0; x < x1; ++x) {
            const auto p = static_cast<std::uint16_t>(PixelFor(row[x], x, y));
            std::memcpy(out + 2 * x, &p, 2);
          }
          break;
        case 32:
          for (int x = x0; x < x1; ++x) {
            const auto p = static_cast<std::uint32_t>(PixelFor(row[x], x, y));
            std::memcpy(out + 4 * x, &p, 4);
          }
          break;
        default:
          for (int x = x0; x < x1; ++x) XPutPixel(img, x, y, PixelFor(row[x], x, y));
          break;
      }
    }
    // Image and window share coordinates, so source and destination are the same.
    XPutImage(D(display_), window_, gc_, img, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
              static_cast<unsigned>(y1 - y0));
  }
  // Sends the queued requests without waiting for the server to carry them out.
  XFlush(D(display_));
  return true;
}

}  // namespace plat::present
