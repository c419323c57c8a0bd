// The PNG reader: pictures beyond the device's largest texture are refused
// from their header, before their pixels are allocated, and a picture whose
// data does not match its header fails instead of loading garbage.
#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/image.h"
#include "support/png_edit.h"
#include "support/scratch.h"

namespace {
std::atomic<std::size_t> g_largestNew{0};
}

// The largest allocation made through new, which holds the decoded pixels.
// (new takes from malloc and delete gives back to free: they do match.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  for (std::size_t seen = g_largestNew; size > seen && !g_largestNew.compare_exchange_weak(seen, size);) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A picture of the given size in PNG bytes, made by our own writer.
std::string Png(int width, int height) {
  const std::string path = scratch::Path("picture.png");
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
  EXPECT_TRUE(plat::image::EncodePngFile(path, width, height, argb.data()));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

bool Decodes(const std::string& png, int* w = nullptr, int* h = nullptr) {
  int width = 0, height = 0;
  bool alpha = false;
  std::vector<std::uint32_t> argb;
  const bool ok = plat::image::DecodePng(png.data(), png.size(), width, height, argb, alpha);
  if (w) *w = width;
  if (h) *h = height;
  return ok;
}

struct Size {
  int width, height;
  bool loads;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class PngSizes : public testing::TestWithParam<Size> {};

TEST_P(PngSizes, UpTo4096OnASideLoads) {
  const Size& s = GetParam();
  int w = 0, h = 0;
  EXPECT_EQ(Decodes(Png(s.width, s.height), &w, &h), s.loads);
  if (s.loads) {
    EXPECT_EQ(w, s.width);
    EXPECT_EQ(h, s.height);
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, PngSizes,
                         testing::Values(Size{1, 1, true}, Size{4096, 2, true}, Size{2, 4096, true},
                                         Size{4097, 2, false}, Size{2, 4097, false}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A small file claiming 8192 x 8192 (256 MB of pixels) is refused before the
// pixels are allocated.
TEST(PngHeader, AHugeClaimIsRefusedBeforeThePixelsAreAllocated) {
  const std::string lie = harness::WithHeaderSize(Png(64, 64), 8192, 8192);
  ASSERT_FALSE(lie.empty());
  g_largestNew = 0;
  EXPECT_FALSE(Decodes(lie));
  EXPECT_LT(g_largestNew.load(), std::size_t{1} << 20);
}

struct Lie {
  const char* name;
  int dw, dh;  // added to the true size in the header
};
void PrintTo(const Lie& l, std::ostream* os) { *os << l.name; }

class PngLies : public testing::TestWithParam<Lie> {};

TEST_P(PngLies, AHeaderThatDoesNotMatchTheDataFails) {
  const std::string png = Png(40, 30);
  ASSERT_TRUE(Decodes(png));
  const std::string lie = harness::WithHeaderSize(png, 40 + GetParam().dw, 30 + GetParam().dh);
  ASSERT_FALSE(lie.empty());
  EXPECT_FALSE(Decodes(lie));
}

INSTANTIATE_TEST_SUITE_P(Headers, PngLies,
                         testing::Values(Lie{"OneRowFewer", 0, -1}, Lie{"HalfTheRows", 0, -15}, Lie{"OneRowMore", 0, 1},
                                         Lie{"OneColumnFewer", -1, 0}, Lie{"OneColumnMore", 1, 0},
                                         Lie{"HalfTheColumns", -20, 0}),
                         [](const testing::TestParamInfo<Lie>& info) { return std::string(info.param.name); });

}  // namespace
