#include "platform/pixel_writer.h"

#include <algorithm>
#include <cstring>

namespace plat::present {
namespace {

// The level of `v` (0..255) among `levels` at threshold `t` (0..15): the
// nearest level below or above, chosen so that an area averages out to `v`.
int Level(int v, int levels, int t) {
  if (levels >= 256) return (v * (levels - 1) + 127) / 255;
  const int level = (v * (levels - 1) * 32 + (2 * t + 1) * 255) / (255 * 32);
  return std::min(level, levels - 1);
}

int Bits(unsigned long mask) {
  int n = 0;
  for (; mask; mask >>= 1) n += static_cast<int>(mask & 1);
  return n;
}

int LowestBit(unsigned long mask) {
  int n = 0;
  if (!mask) return 0;
  for (; !(mask & 1); mask >>= 1) ++n;
  return n;
}

}  // namespace

bool PixelWriter::ForMasks(unsigned long red, unsigned long green, unsigned long blue) {
  const unsigned long masks[3] = {red, green, blue};
  cube_.clear();
  for (int c = 0; c < 3; ++c) {
    levels_[c] = 1 << std::min(16, Bits(masks[c]));
    shift_[c] = LowestBit(masks[c]);
    if (levels_[c] < 2) return false;
  }
  MakeShares();
  return true;
}

void PixelWriter::ForCube(int n, std::vector<unsigned long> cells) {
  levels_[0] = levels_[1] = levels_[2] = n;
  shift_[0] = shift_[1] = shift_[2] = 0;
  cube_ = std::move(cells);
  MakeShares();
}

bool PixelWriter::Dithered() const { return std::min({levels_[0], levels_[1], levels_[2]}) < 256; }

void PixelWriter::MakeShares() {
  const std::uint32_t steps[3] = {static_cast<std::uint32_t>(levels_[1] * levels_[2]),
                                  static_cast<std::uint32_t>(levels_[2]), 1};
  shares_.assign(3 * 16 * 256, 0);
  for (int c = 0; c < 3; ++c)
    for (int t = 0; t < 16; ++t)
      for (int v = 0; v < 256; ++v) {
        const auto level = static_cast<std::uint32_t>(Level(v, levels_[c], t));
        shares_[static_cast<std::size_t>((c * 16 + t) * 256 + v)] =
            cube_.empty() ? level << shift_[c] : level * steps[c];
      }
}

void PixelWriter::Write(const std::uint32_t* argb, int argbPitch, int x, int y, int w, int h, void* out,
                        int outPitch, int bytes) const {
  const std::uint16_t probe = 1;
  const bool little = *reinterpret_cast<const std::uint8_t*>(&probe) != 0;
  for (int row = 0; row < h; ++row) {
    const std::uint32_t* from = argb + static_cast<std::size_t>(row) * argbPitch;
    auto* to = static_cast<std::uint8_t*>(out) + static_cast<std::size_t>(row) * outPitch;
    const int sy = y + row;
    switch (bytes) {
      case 1:
        for (int i = 0; i < w; ++i) to[i] = static_cast<std::uint8_t>(PixelFor(from[i], x + i, sy));
        break;
      case 2:
        for (int i = 0; i < w; ++i) {
          const auto p = static_cast<std::uint16_t>(PixelFor(from[i], x + i, sy));
          std::memcpy(to + 2 * i, &p, 2);
        }
        break;
      case 3:
        for (int i = 0; i < w; ++i) {
          const auto p = static_cast<std::uint32_t>(PixelFor(from[i], x + i, sy));
          for (int k = 0; k < 3; ++k) to[3 * i + k] = static_cast<std::uint8_t>(p >> (little ? 8 * k : 16 - 8 * k));
        }
        break;
      default:
        for (int i = 0; i < w; ++i) {
          const auto p = static_cast<std::uint32_t>(PixelFor(from[i], x + i, sy));
          std::memcpy(to + 4 * i, &p, 4);
        }
        break;
    }
  }
}

}  // namespace plat::present
