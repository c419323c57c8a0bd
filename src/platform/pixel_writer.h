// Our scaler's 0xAARRGGBB pixels as a screen's own pixel values, for the
// paths that write them themselves (a 16- or 15-bit window surface, the
// Xlib path). Channels of fewer than 256 levels are dithered with an
// ordered 4 x 4 pattern, so an area averages out to the colour and
// gradients stay gradients instead of bands; channels of 256 levels or more
// are rounded (8 to 10 bits is v * 1023 / 255, exact).
#pragma once

#include <cstdint>
#include <vector>

namespace plat::present {

class PixelWriter {
 public:
  // Channels packed into a pixel by these masks; false when one is empty.
  bool ForMasks(unsigned long red, unsigned long green, unsigned long blue);
  // A colour cube of `n` levels per channel: `cells[(r * n + g) * n + b]` is
  // the pixel value showing that cell.
  void ForCube(int n, std::vector<unsigned long> cells);

  // The pixel value for `argb` at (x, y) of the screen.
  unsigned long PixelFor(std::uint32_t argb, int x, int y) const {
    const std::uint32_t* at = shares_.data() + kBayer[y & 3][x & 3] * 256;
    const std::uint32_t sum = at[argb >> 16 & 255] + at[16 * 256 + (argb >> 8 & 255)] + at[32 * 256 + (argb & 255)];
    return cube_.empty() ? sum : cube_[sum];
  }

  // Writes w x h pixels of `argb` (`argbPitch` pixels a row), whose first is
  // at (x, y) of the screen, to `out` (`outPitch` bytes a row) at `bytes`
  // (1 to 4) a pixel in this machine's byte order.
  void Write(const std::uint32_t* argb, int argbPitch, int x, int y, int w, int h, void* out, int outPitch,
             int bytes) const;

  // Whether some channel has fewer than 256 levels.
  bool Dithered() const;
  // Levels of channel c (0 red, 1 green, 2 blue).
  int Levels(int c) const { return levels_[c]; }
  // Where channel c's level goes in a pixel (masks only).
  int Shift(int c) const { return shift_[c]; }

 private:
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  void MakeShares();

  int levels_[3] = {0, 0, 0};
  int shift_[3] = {0, 0, 0};
  // Per channel and dither threshold, each value's share of the pixel (its
  // level shifted into place, or its step in the cube): a pixel is the sum
  // of three shares, the hot loop of these paths.
  std::vector<std::uint32_t> shares_;
  std::vector<unsigned long> cube_;
};

}  // namespace plat::present
