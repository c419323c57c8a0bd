// The sharp scaler that puts the 640 x 480 frame into the window.
#include "platform/scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/raster.h"

namespace {

using plat::scale::Fit;
using plat::scale::Rect;
using plat::scale::SharpScaler;

constexpr int kW = 640, kH = 480;

std::uint32_t Mean(std::uint32_t p, std::uint32_t q) {
  std::uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= ((((p >> s) & 255) + ((q >> s) & 255) + 1) / 2) << s;
  return out;
}

// Colours for n lines where neighbours differ by a lot in some channel, so a
// blend of two never equals either of them.
std::vector<std::uint32_t> LineColours(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> c(n);
  for (int i = 0; i < n; ++i) {
    do c[i] = 0xFF000000u | (rng() & 0xFFFFFFu);
    while (i > 0 && ((c[i] ^ c[i - 1]) & 0xF0F0F0u) == 0);
  }
  return c;
}

std::vector<std::uint32_t> ScaleWhole(const std::vector<std::uint32_t>& src, int dw, int dh) {
  SharpScaler s;
  s.Configure(kW, kH, dw, dh);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(dw) * dh, 0);
  int first = 0, last = 0;
  s.Scale(src.data(), kW, 0, kH - 1, out.data(), dw, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, dh - 1);
  return out;
}

// Reads a scaled line as runs: every source colour must come as exactly
// `core` solid pixels, and between two of them at most one pixel, their
// mean. Returns "" when it does, else what went wrong.
std::string CheckLine(const std::vector<std::uint32_t>& line, const std::vector<std::uint32_t>& src, int core,
                      int& blended) {
  std::size_t d = 0;
  blended = 0;
  for (std::size_t k = 0; k < src.size(); ++k) {
    for (int j = 0; j < core; ++j, ++d)
      if (d >= line.size() || line[d] != src[k])
        return "source pixel " + std::to_string(k) + ": core pixel " + std::to_string(j) + " is not solid";
    if (k + 1 < src.size() && d < line.size() && line[d] != src[k + 1]) {
      if (line[d] != Mean(src[k], src[k + 1]))
        return "between source pixels " + std::to_string(k) + " and " + std::to_string(k + 1) +
               ": neither solid nor their mean";
      ++d;
      ++blended;
    }
  }
  if (d != line.size()) return "the line has " + std::to_string(line.size() - d) + " pixels too many";
  return "";
}

struct ScaleCase {
  const char* name;
  int dw, dh, core;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.dw << "x" << c.dh; }

class SharpScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(SharpScale, EverySourcePixelHasTheSameSolidCoreAcrossAndDown) {
  const auto& c = GetParam();
  const auto colColours = LineColours(kW, 1), rowColours = LineColours(kH, 2);
  std::vector<std::uint32_t> stripesDown(kW * kH), stripesAcross(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      stripesDown[y * kW + x] = colColours[x];
      stripesAcross[y * kW + x] = rowColours[y];
    }
  const auto down = ScaleWhole(stripesDown, c.dw, c.dh);
  const auto across = ScaleWhole(stripesAcross, c.dw, c.dh);
  int blended = 0;
  for (int y = 0; y < c.dh; y += 7) {
    std::vector<std::uint32_t> line(down.begin() + y * c.dw, down.begin() + (y + 1) * c.dw);
    ASSERT_EQ(CheckLine(line, colColours, c.core, blended), "") << "row " << y;
    EXPECT_EQ(blended, c.dw - c.core * kW);
  }
  for (int x = 0; x < c.dw; x += 7) {
    std::vector<std::uint32_t> line(c.dh);
    for (int y = 0; y < c.dh; ++y) line[y] = across[y * c.dw + x];
    ASSERT_EQ(CheckLine(line, rowColours, c.core, blended), "") << "column " << x;
    EXPECT_EQ(blended, c.dh - c.core * kH);
  }
}

TEST_P(SharpScale, FlatAreasKeepTheirColourExactly) {
  const auto& c = GetParam();
  constexpr int kBlock = 40;
  const auto colours = LineColours((kW / kBlock) * (kH / kBlock), 3);
  std::vector<std::uint32_t> src(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) src[y * kW + x] = colours[(y / kBlock) * (kW / kBlock) + x / kBlock];
  const auto out = ScaleWhole(src, c.dw, c.dh);
  const double sx = double(c.dw) / kW, sy = double(c.dh) / kH;
  for (int by = 0; by < kH / kBlock; ++by)
    for (int bx = 0; bx < kW / kBlock; ++bx) {
      // The inside of the block's place on screen, a pixel clear of its edges.
      const int x0 = int(bx * kBlock * sx) + 2, x1 = int((bx + 1) * kBlock * sx) - 2;
      const int y0 = int(by * kBlock * sy) + 2, y1 = int((by + 1) * kBlock * sy) - 2;
      const std::uint32_t want = colours[by * (kW / kBlock) + bx];
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) ASSERT_EQ(out[y * c.dw + x], want) << "block " << bx << "," << by;
    }
}

// A random frame scaled once, and the same frame with `regions` changed.
struct Change {
  SharpScaler scaler;
  std::vector<std::uint32_t> before, after, out;
  Change(const ScaleCase& c, const std::vector<plat::scale::Region>& regions, unsigned seed) {
    std::mt19937 rng(seed);
    before.resize(kW * kH);
    for (auto& p : before) p = rng();
    after = before;
    for (const auto& r : regions)
      for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) after[y * kW + x] = rng();
    scaler.Configure(kW, kH, c.dw, c.dh);
    out.resize(static_cast<std::size_t>(c.dw) * c.dh);
    int first = 0, last = 0;
    scaler.Scale(before.data(), kW, 0, kH - 1, out.data(), c.dw, first, last);
  }
};

TEST_P(SharpScale, ChangedRowsAloneGiveTheWholeFrame) {
  const auto& c = GetParam();
  Change ch(c, {{0, kW - 1, 101, 150}}, 4);
  const auto old = ch.out;
  int first = 0, last = 0;
  ch.scaler.Scale(ch.after.data(), kW, 101, 150, ch.out.data(), c.dw, first, last);
  EXPECT_EQ(ch.out, ScaleWhole(ch.after, c.dw, c.dh));
  // The band reported holds every row that changed.
  for (int y = 0; y < c.dh; ++y) {
    const bool changed =
        !std::equal(ch.out.begin() + y * c.dw, ch.out.begin() + (y + 1) * c.dw, old.begin() + y * c.dw);
    ASSERT_TRUE(!changed || (y >= first && y <= last)) << "row " << y << " changed outside " << first << ".." << last;
  }
}

TEST_P(SharpScale, ChangedRegionsAloneGiveTheWholeFrame) {
  const auto& c = GetParam();
  // Side by side, one inside another's rows, single pixels, the corner.
  const std::vector<plat::scale::Region> regions = {
      {0, 63, 101, 150}, {64, 127, 0, 479}, {300, 300, 200, 200}, {301, 301, 201, 201}, {600, 639, 470, 479}};
  Change ch(c, regions, 6);
  const auto old = ch.out;
  std::vector<Rect> written(regions.size());
  ch.scaler.Scale(ch.after.data(), kW, regions.data(), static_cast<int>(regions.size()), ch.out.data(), c.dw,
                  written.data());
  const auto& out = ch.out;
  EXPECT_EQ(out, ScaleWhole(ch.after, c.dw, c.dh));
  // Every pixel that changed lies in a rectangle reported.
  for (int y = 0; y < c.dh; ++y)
    for (int x = 0; x < c.dw; ++x) {
      if (out[y * c.dw + x] == old[y * c.dw + x]) continue;
      bool inside = false;
      for (const auto& w : written) inside |= x >= w.x && x < w.x + w.w && y >= w.y && y < w.y + w.h;
      ASSERT_TRUE(inside) << x << "," << y << " changed outside every rectangle reported";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SharpScale,
                         ::testing::Values(ScaleCase{"x1", 640, 480, 1}, ScaleCase{"x1_5", 960, 720, 1},
                                           ScaleCase{"x1_6", 1024, 768, 1}, ScaleCase{"x2", 1280, 960, 2},
                                           ScaleCase{"x2_25", 1440, 1080, 2},
                                           // a width that is not a multiple of eight
                                           ScaleCase{"x1_57", 1004, 753, 1}, ScaleCase{"x3", 1920, 1440, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharpScale, ShrinkingPicksPixelsOfTheCoveredArea) {
  std::mt19937 rng(5);
  std::vector<std::uint32_t> src(kW * kH);
  for (auto& p : src) p = rng();
  const int dw = 300, dh = 225;
  const auto out = ScaleWhole(src, dw, dh);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const int sx = (2 * x + 1) * kW / (2 * dw), sy = (2 * y + 1) * kH / (2 * dh);
      ASSERT_EQ(out[y * dw + x], src[sy * kW + sx]) << x << "," << y;
    }
}

struct FitCase {
  int winW, winH;
  Rect want;
};

// A window made huge and then small again: the scaler's tables shrink too.
TEST(SharpScale, ASmallerSizeGivesTheTablesOfALargerOneBack) {
  SharpScaler s;
  s.Configure(kW, kH, 1280, 960);
  const std::size_t small = s.TableBytes();
  s.Configure(kW, kH, 9000, 7000);
  ASSERT_GT(s.TableBytes(), small * 4);
  s.Configure(kW, kH, 1280, 960);
  EXPECT_EQ(s.TableBytes(), small);
}

TEST(SharpScale, FitKeepsTheAspectAndCentres) {
  const FitCase cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {1280, 720, {160, 0, 960, 720}},    {1366, 768, {171, 0, 1024, 768}},
      {800, 1280, {0, 340, 800, 600}},  // tall: bars above and below
      {300, 400, {0, 87, 300, 225}},    // smaller than the frame
      {1025, 768, {0, 0, 1024, 768}},   // odd margin: the extra pixel goes right
  };
  for (const auto& c : cases) {
    const Rect r = Fit(kW, kH, c.winW, c.winH);
    EXPECT_EQ(r.x, c.want.x) << c.winW << "x" << c.winH;
    EXPECT_EQ(r.y, c.want.y) << c.winW << "x" << c.winH;
    EXPECT_EQ(r.w, c.want.w) << c.winW << "x" << c.winH;
    EXPECT_EQ(r.h, c.want.h) << c.winW << "x" << c.winH;
  }
  const Rect none = Fit(kW, kH, 0, 0);
  EXPECT_EQ(none.w * none.h, 0);
}

// YURA_NO_AVX2 (read once, before the first picture) makes the scaler and the
// rasteriser take their paths for processors without AVX2, so that the tests
// run them on any machine; "0" leaves the choice to the processor. Each row
// runs in a fresh process, which has not asked yet.
TEST(NoAvx2, TheVariableForcesThePathsWithoutAvx2) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool has = __builtin_cpu_supports("avx2");
  const struct {
    const char* value;  // nullptr: not set
    bool use;
  } cases[] = {{nullptr, has}, {"0", has}, {"", has}, {"1", false}};
  for (const auto& c : cases)
    EXPECT_EXIT(
        {
          if (c.value)
            setenv("YURA_NO_AVX2", c.value, 1);
          else
            unsetenv("YURA_NO_AVX2");
          std::exit(plat::cpu::UseAvx2() == c.use ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << (c.value ? c.value : "not set");
}

// The kernels that really ran, the scaler's and the rasteriser's: the AVX2
// ones where the processor has it, the others where it has not or where
// YURA_NO_AVX2 asks for them, so the run of the picture tests with the
// variable set is known to have tested the paths for processors without it.
TEST(NoAvx2, TheScalerAndTheRasteriserRunThePathTheVariableAsksFor) {
  const char* off = std::getenv("YURA_NO_AVX2");
  const bool forced = off && *off && std::string(off) != "0";
  const bool avx2 = !forced && __builtin_cpu_supports("avx2");

  std::vector<std::uint32_t> src(kW * kH, 0xFF336699u), dst(1280 * 960);
  SharpScaler scaler;
  scaler.Configure(kW, kH, 1280, 960);
  int first = 0, last = 0;
  scaler.Scale(src.data(), kW, 0, kH - 1, dst.data(), 1280, first, last);
  EXPECT_STREQ(plat::scale::LastKernel(), avx2 ? "avx2" : "scalar") << "YURA_NO_AVX2=" << (off ? off : "(not set)");

  // A half-transparent sprite blended onto the target, span by span.
  std::vector<std::uint32_t> texels(32 * 32, 0x80FF8040u), colour(64 * 64, 0xFF000000u);
  const plat::raster::Texture texture{32, 32, texels.data()};
  plat::raster::Target target;
  target.width = target.height = 64;
  target.color = colour.data();
  plat::raster::States states;
  states.blend = true;
  states.src = plat::raster::Blend::SrcAlpha;
  states.dst = plat::raster::Blend::InvSrcAlpha;
  states.cull = plat::raster::Cull::None;
  const plat::raster::Vertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                                        {32, 0, 0, 1, 0xFFFFFFFFu, 1, 0},
                                        {32, 32, 0, 1, 0xFFFFFFFFu, 1, 1},
                                        {0, 32, 0, 1, 0xFFFFFFFFu, 0, 1}};
  ASSERT_TRUE(plat::raster::DrawUprightQuad(target, states, &texture, quad));
  EXPECT_EQ(colour[5 * 64 + 5] & 0xFFFFFFu, 0x804020u) << "the sprite was not blended";
  EXPECT_STREQ(plat::raster::LastKernel(), avx2 ? "avx2" : "sse2") << "YURA_NO_AVX2=" << (off ? off : "(not set)");
}

}  // namespace
