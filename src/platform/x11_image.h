// The way to X screens SDL has no window surface for (8-bit screens of any
// visual class; deep colour, where OpenGL is software): the scaled frame is
// turned into the window's own pixel values and put with Xlib. Few colours
// are dithered (an ordered 4 x 4 pattern), over a colour cube allocated in
// the colour map where the screen maps colours, so gradients stay gradients.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pixel_writer.h"

struct _XDisplay;
struct _XGC;

namespace plat::present {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where `window` has a DirectColor visual, stores even ramps in its colour
// map (SDL made it, writable), so that its pixels show as their channels
// say; false where they cannot be stored.
bool EvenDirectColourRamps(_XDisplay* display, unsigned long window);

class XImagePresenter {
 public:
  XImagePresenter() = default;
  XImagePresenter(const XImagePresenter&) = delete;
  XImagePresenter& operator=(const XImagePresenter&) = delete;
  ~XImagePresenter() { Close(); }

  // Prepares for `window` of `display`; false (with `why`) where its visual
  // cannot be written or the server refuses its colours. The window's
  // requests that fail, here and in Close, come back as a failure, not to
  // Xlib's own error handler, which would end the game.
  bool Open(_XDisplay* display, unsigned long window, std::string& why);
  // Before the window is destroyed: it gets its colour map back.
  void Close();
  bool IsOpen() const { return display_ != nullptr; }

  // Installs the window's colour map while the window is shown and the
  // screen shows another one, where no window manager installs maps: the
  // screen shows every pixel through one map, so the window's own is
  // needed to show its colours (on an 8-bit screen of any class).
  void ShowColours();
  // Looks at an XEvent of the display: where another client's map took the
  // window's place, the window's own is installed again.
  void Notice(const void* xevent);

  // The window's size now.
  bool WindowSize(int& w, int& h) const;

  // Converts `rects` of `argb` (a window-sized canvas, `w` x `h`) to the
  // screen's pixels and puts them into the window.
  bool Put(const std::uint32_t* argb, int w, int h, const PixelRect* rects, int count);

  // "TrueColor 8-bit" and the like, for the line that says how frames go.
  std::string Describe() const;

  // Exposed for tests: the pixel value written for a colour at (x, y).
  unsigned long PixelFor(std::uint32_t argb, int x, int y) const { return writer_.PixelFor(argb, x, y); }

 private:
  bool Resize(int w, int h);
  bool OpenColours(const void* attributes, std::string& why);

  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  _XGC* gc_ = nullptr;
  void* visual_ = nullptr;
  int depth_ = 0, visualClass_ = 0;
  // Colour-mapped screens: a colour cube allocated in the map; true colour:
  // each channel's mask.
  PixelWriter writer_;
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
