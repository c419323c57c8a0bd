// "Sharp" scaling of the game's frame into the window: every source pixel
// gets a solid core of the same whole number of screen pixels, and where the
// scale is not a whole number a single pixel blended half and half from two
// neighbours is put between some of them, spread evenly, so strokes stay
// even at 1.5 x and crisp at any size. At whole scales it is plain
// nearest-neighbour; below 1 x it picks the nearest pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::scale {

// Where a picture of srcW x srcH lands in a window of winW x winH: as large as
// fits with its aspect kept, centred; the rest of the window is black bars.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
Rect Fit(int srcW, int srcH, int winW, int winH);

// Source pixels x0..x1, y0..y1 (inclusive).
struct Region {
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

// Which source pixels make destination pixel d along one axis: the mean of
// `a[d]` and `b[d]` (the same index for a solid pixel, neighbours for a
// blended one).
struct AxisMap {
  std::vector<std::int32_t> a, b;
  int core = 0;  // solid pixels per source pixel (0 when shrinking)
};
AxisMap MapAxis(int src, int dst);

// The row kernel the scaler last ran, "avx2" or "scalar" ("" before the
// first picture), so a test can tell which path a run took.
const char* LastKernel();

class SharpScaler {
 public:
  // Prepares the maps for a srcW x srcH picture scaled to dstW x dstH.
  void Configure(int srcW, int srcH, int dstW, int dstH);
  bool Matches(int srcW, int srcH, int dstW, int dstH) const {
    return srcW == srcW_ && srcH == srcH_ && dstW == dstW_ && dstH == dstH_;
  }

  // Bytes the maps and tables hold (what a smaller size must give back).
  std::size_t TableBytes() const;

  // Destination rows [first, last] that source rows [srcFirst, srcLast] reach.
  void DestRows(int srcFirst, int srcLast, int& first, int& last) const;

  // Scales source rows [srcFirst, srcLast] (pixels 0xAARRGGBB, `srcPitch`
  // pixels apart) into `dst` (the picture's top-left, `dstPitch` pixels a
  // row) and returns the destination rows written in first/last. Rows
  // outside that band are read where a blended row needs its neighbour, so
  // they must hold this scaler's output of the unchanged source rows (scale
  // the whole picture once after Configure).
  void Scale(const std::uint32_t* src, int srcPitch, int srcFirst, int srcLast, std::uint32_t* dst, int dstPitch,
             int& first, int& last) const;

  // The same for `count` regions of the source at once (the parts that
  // changed); `written` receives, per region, the destination rectangle
  // written (empty for an empty region).
  void Scale(const std::uint32_t* src, int srcPitch, const Region* regions, int count, std::uint32_t* dst, int dstPitch,
             Rect* written) const;

 private:
  void ScaleRowScalar(const std::uint32_t* src, std::uint32_t* out, int from, int to) const;
  void ScaleRowAvx2(const std::uint32_t* src, std::uint32_t* out, int copies, int pitch, int from, int to) const;

  int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
  AxisMap cols_, rows_;
  // Per block of eight destination pixels: the first source pixel, or -1
  // where the block needs gathers; the pixels' offsets from it.
  int blocks_ = 0;
  std::vector<std::int32_t> base_, relA_, relB_;
};

}  // namespace plat::scale
