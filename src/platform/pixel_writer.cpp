/*
 * Turns rows of 32-bit ARGB pixels into a display's own pixel values, ignoring alpha. ForMasks or
 * ForCube records the levels per channel, then has MakeShares fill one lookup table per channel
 * and dither threshold. Write picks four of those tables for each row by its place in the 4 x 4
 * pattern, and WriteRow adds three entries per pixel. A setup call has to succeed before Write, as
 * shares_ starts out empty. An empty cube_ means that the sum is the pixel itself, otherwise it is
 * an index into the cube.
 */
#include "platform/pixel_writer.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/cpu.h"

namespace plat::present {
namespace {

// The level of `v` (0..255) among `levels` at threshold `t` (0..15): the
// nearest level below or above, chosen so that an area averages out to `v`.
int Level(int v, int levels, int t) {
  if (levels >= 256) return (v * (levels - 1) + 127) / 255;
  // Computes floor(v * (levels - 1) / 255 + (2t + 1) / 32) in integers. With 32 levels, v = 100
  // lies at 12.16, so thresholds 13 to 15 give 13 and the other thirteen give 12, an average of
  // 12.19. Values 0 and 255 come out the same at every threshold.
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
    // A 5-bit mask such as 0xF800 gives 32 levels and shift 11. Only the bit count and the lowest
    // bit are kept, so the mask's bits have to be adjacent for a level to land on them.
    levels_[c] = 1 << std::min(16, Bits(masks[c]));
    shift_[c] = LowestBit(masks[c]);
    // An empty mask yields one level. This return comes before MakeShares, so the share tables
    // then still hold their previous contents.
    if (levels_[c] < 2) return false;
  }
  MakeShares();
  return true;
}

void PixelWriter::ForCube(int n, std::vector<unsigned long> cells) {
  levels_[0] = levels_[1] = levels_[2] = n;
  shift_[0] = shift_[1] = shift_[2] = 0;
  // Has to be stored before MakeShares, which looks at cube_ to choose between steps and shifts.
  // It needs n * n * n cells, as the largest sum of shares is one less than that.
  cube_ = std::move(cells);
  MakeShares();
}

bool PixelWriter::Dithered() const { return std::min({levels_[0], levels_[1], levels_[2]}) < 256; }

void PixelWriter::MakeShares() {
  // With six levels the steps are 36, 6 and 1, so levels (2, 3, 4) add up to cell 94.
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

namespace {

// One row: `tables[k]` are the shares at threshold k of the row's pattern
// for pixels x with x % 4 == k (all the same where nothing is dithered).
template <int Bytes, bool Cube>
void WriteRow(const std::uint32_t* from, int x, int w, std::uint8_t* to, const std::uint32_t* const* tables,
              const unsigned long* cube, bool little) {
  for (int i = 0; i < w; ++i) {
    const std::uint32_t* t = tables[(x + i) & 3];
    const std::uint32_t c = from[i];
    // The channels' tables lie 16 * 256 entries apart, so one pointer to a red table reaches the
    // green and blue ones of the same threshold.
    const std::uint32_t sum = t[c >> 16 & 255] + t[16 * 256 + (c >> 8 & 255)] + t[32 * 256 + (c & 255)];
    const auto p = static_cast<std::uint32_t>(Cube ? cube[sum] : sum);
    if constexpr (Bytes == 1) {
      to[i] = static_cast<std::uint8_t>(p);
    } else if constexpr (Bytes == 2) {
      const auto v = static_cast<std::uint16_t>(p);
      std::memcpy(to + 2 * i, &v, 2);
    } else if constexpr (Bytes == 3) {
      for (int k = 0; k < 3; ++k) to[3 * i + k] = static_cast<std::uint8_t>(p >> (little ? 8 * k : 16 - 8 * k));
    } else {
      std::memcpy(to + 4 * i, &p, 4);
    }
  }
}

// Eight pixels at a time where every channel is of 8 or 10 bits and the
// pixel of 32 (24-bit and deep-colour screens), nothing dithered: 8 to 10
// bits is 4v + round(v / 85), which is v * 1023 / 255 rounded.
__attribute__((target("avx2"))) int WriteTrueRowAvx2(const std::uint32_t* from, int w, std::uint8_t* to,
                                                     const int* bits, const int* shift) {
  // (v + 42) * 772 >> 16 equals v / 85 rounded for 0..255: 42 gives 0, 43 gives 1 and 255 gives 3,
  // so 255 becomes 1020 + 3 = 1023.
  const __m256i low = _mm256_set1_epi32(255), half = _mm256_set1_epi32(42), step = _mm256_set1_epi32(772);
  int i = 0;
  for (; i + 8 <= w; i += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    __m256i p = _mm256_setzero_si256();
    for (int k = 0; k < 3; ++k) {
      __m256i v = _mm256_and_si256(_mm256_srl_epi32(c, _mm_cvtsi32_si128(16 - 8 * k)), low);
      if (bits[k] == 10)
        v = _mm256_add_epi32(_mm256_slli_epi32(v, 2),
                             _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(v, half), step), 16));
      p = _mm256_or_si256(p, _mm256_sll_epi32(v, _mm_cvtsi32_si128(shift[k])));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i), p);
  }
  return i;
}

template <bool Cube>
void WriteRowOf(int bytes, const std::uint32_t* from, int x, int w, std::uint8_t* to,
                const std::uint32_t* const* tables, const unsigned long* cube, bool little) {
  switch (bytes) {
    case 1: WriteRow<1, Cube>(from, x, w, to, tables, cube, little); break;
    case 2: WriteRow<2, Cube>(from, x, w, to, tables, cube, little); break;
    case 3: WriteRow<3, Cube>(from, x, w, to, tables, cube, little); break;
    default: WriteRow<4, Cube>(from, x, w, to, tables, cube, little); break;
  }
}

}  // namespace

void PixelWriter::Write(const std::uint32_t* argb, int argbPitch, int x, int y, int w, int h, void* out,
                        int outPitch, int bytes) const {
  const std::uint16_t probe = 1;
  const bool little = *reinterpret_cast<const std::uint8_t*>(&probe) != 0;
  const bool dithered = Dithered();
  int bits[3] = {0, 0, 0};
  // Zero marks a depth the vector row can't do, which keeps the whole call on the tables.
  for (int c = 0; c < 3; ++c) bits[c] = levels_[c] == 256 ? 8 : levels_[c] == 1024 ? 10 : 0;
  const bool vector = !dithered && cube_.empty() && bytes == 4 && bits[0] && bits[1] && bits[2] && cpu::UseAvx2();
  for (int row = 0; row < h; ++row) {
    const std::uint32_t* tables[4];
    for (int k = 0; k < 4; ++k) tables[k] = shares_.data() + (dithered ? kBayer[(y + row) & 3][k] * 256 : 0);
    const std::uint32_t* from = argb + static_cast<std::size_t>(row) * argbPitch;
    auto* to = static_cast<std::uint8_t*>(out) + static_cast<std::size_t>(row) * outPitch;
    const int done = vector ? WriteTrueRowAvx2(from, w, to, bits, shift_) : 0;
    if (cube_.empty())
      WriteRowOf<false>(bytes, from + done, x + done, w - done, to + done * bytes, tables, nullptr, little);
    else
      WriteRowOf<true>(bytes, from, x, w, to, tables, cube_.data(), little);
  }
}

}  // namespace plat::present
