// The last way to the screen, for X screens SDL can neither draw into nor
// render on (8-bit colour-mapped screens, deep screens without OpenGL): the
// scaled frame is turned into the window's own pixel values and put with
// Xlib. Few colours are dithered (an ordered 4 x 4 pattern) over a colour
// cube allocated in the screen's colour map, so gradients stay gradients.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;
struct _XGC;

namespace plat::present {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

class XImagePresenter {
 public:
  XImagePresenter() = default;
  XImagePresenter(const XImagePresenter&) = delete;
  XImagePresenter& operator=(const XImagePresenter&) = delete;
  ~XImagePresenter() { Close(); }

  // Prepares for `window` of `display`; false (with `why`) where its visual
  // cannot be written.
  bool Open(_XDisplay* display, unsigned long window, std::string& why);
  void Close();
  bool IsOpen() const { return display_ != nullptr; }

  // Installs the window's colour map where the screen shows another one
  // (no window manager does it): a colour-mapped or DirectColor screen
  // shows the window's pixels only through its own map.
  void ShowColours();

  // The window's size now.
  bool WindowSize(int& w, int& h) const;

  // Converts `rects` of `argb` (a window-sized canvas, `w` x `h`) to the
  // screen's pixels and puts them into the window.
  bool Put(const std::uint32_t* argb, int w, int h, const PixelRect* rects, int count);

  // "TrueColor 8-bit" and the like, for the line that says how frames go.
  std::string Describe() const;

  // Exposed for tests: the pixel value written for a colour at (x, y).
  unsigned long PixelFor(std::uint32_t argb, int x, int y) const;

 private:
  bool Resize(int w, int h);
  void MakeShares();

  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  _XGC* gc_ = nullptr;
  void* visual_ = nullptr;
  int depth_ = 0, visualClass_ = 0;
  // Colour-mapped screens: a cube of levels_ per channel and the pixel of
  // each of its cells; true colour: each channel's mask.
  bool mapped_ = false;
  int levels_[3] = {0, 0, 0};
  int shift_[3] = {0, 0, 0};
  // Per channel and dither threshold, each value's share of the pixel (its
  // level shifted into place, or its step in the cube): a pixel is the sum
  // of three shares, the frame's hot loop.
  std::vector<std::uint32_t> shares_;
  std::vector<unsigned long> cube_;
  std::vector<unsigned long> allocated_;  // cells given back at the end
  unsigned long colormap_ = 0;  // the map the window's pixels are read through
  // DirectColor: the map with even ramps made for the window, and the one
  // it had before.
  unsigned long ownColormap_ = 0, windowColormap_ = 0;
  // The image the frame is put from, as large as the window.
  void* image_ = nullptr;
  int imageW_ = 0, imageH_ = 0;
};

}  // namespace plat::present
