// The PNG reader: pictures beyond the device's largest texture are refused
// from their header, before their pixels are allocated, and a picture whose
// image data is damaged or does not match its header fails instead of loading
// garbage, while a damaged chunk beside whole image data costs nothing.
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

#include "platform/d3dx8.h"
#include "platform/image.h"
#include "support/failing_new.h"
#include "support/png_edit.h"
#include "support/scratch.h"

namespace {

std::vector<std::uint32_t> Pattern(int width, int height) {
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
  return argb;
}

// A picture of the given size in PNG bytes, made by our own writer.
std::string Png(int width, int height) {
  const std::string path = scratch::Path("picture.png");
  const std::vector<std::uint32_t> argb = Pattern(width, height);
  EXPECT_TRUE(plat::image::EncodePngFile(path, width, height, argb.data()));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

bool Decodes(const std::string& png, int* w = nullptr, int* h = nullptr, std::vector<std::uint32_t>* pixels = nullptr) {
  int width = 0, height = 0;
  bool alpha = false;
  std::vector<std::uint32_t> argb;
  const bool ok = plat::image::DecodePng(png.data(), png.size(), width, height, argb, alpha);
  if (w) *w = width;
  if (h) *h = height;
  if (pixels) *pixels = argb;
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
  failing_new::g_largest = 0;
  EXPECT_FALSE(Decodes(lie));
  EXPECT_LT(failing_new::g_largest.load(), std::size_t{1} << 20);
}

// Out of memory while a picture loads: it is refused as a damaged one is,
// so its scene shows the picture's box instead of the game ending; with
// room again it loads.
TEST(PngMemory, NoRoomForThePixelsRefusesThePicture) {
  const std::string png = Png(1024, 512);  // 2 MB of pixels
  bool decoded = true;
  failing_new::g_failAbove = std::size_t{1} << 20;
  EXPECT_NO_THROW(decoded = Decodes(png));
  failing_new::g_failAbove = ~std::size_t{0};
  EXPECT_FALSE(decoded);
  EXPECT_TRUE(Decodes(png));
}

// Whichever allocation runs out (the file's bytes, the decoder's buffers, the
// picture's pixels, the texture object), the load is refused as a damaged
// one is, and loads once there is room.
struct MemoryCase {
  const char* name;
  bool (*load)(const std::string& path, const std::string& png);
};
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

// The loads make no call on the device: it only has to be there.
IDirect3DDevice8* const kAnyDevice = reinterpret_cast<IDirect3DDevice8*>(alignof(std::max_align_t));

bool Loaded(HRESULT hr, IDirect3DTexture8* texture) {
  if (texture) texture->Release();
  return hr == D3D_OK && texture;
}

class PngMemoryAt : public testing::TestWithParam<MemoryCase> {};

TEST_P(PngMemoryAt, EachAllocationFailingRefusesTheLoad) {
  const std::string png = Png(48, 32);
  const std::string path = scratch::Path("memory.png");
  std::ofstream(path, std::ios::binary) << png;
  failing_new::EachAllocationFailing([&] { return GetParam().load(path, png); });
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Loads, PngMemoryAt,
                         testing::Values(MemoryCase{"PictureFile",
                                                    [](const std::string& path, const std::string&) {
                                                      int w = 0, h = 0;
                                                      bool alpha = false;
                                                      std::vector<std::uint32_t> argb;
                                                      return plat::image::DecodePngFile(path, w, h, argb, alpha);
                                                    }},
                                         MemoryCase{
                                             "PictureInMemory",
                                             [](const std::string&, const std::string& png) { return Decodes(png); }},
                                         MemoryCase{"TextureFromFile",
                                                    [](const std::string& path, const std::string&) {
                                                      IDirect3DTexture8* texture = nullptr;
                                                      const HRESULT hr = D3DXCreateTextureFromFileA(
                                                          kAnyDevice, path.c_str(), &texture);
                                                      return Loaded(hr, texture);
                                                    }},
                                         MemoryCase{"KeyedTextureInMemory",
                                                    [](const std::string&, const std::string& png) {
                                                      IDirect3DTexture8* texture = nullptr;
                                                      const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
                                                          kAnyDevice, png.data(), static_cast<UINT>(png.size()),
                                                          D3DFMT_A1R5G5B5, 0xFF000000u, &texture);
                                                      return Loaded(hr, texture);
                                                    }}),
                         [](const testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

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

// A picture whose image data is whole loads with its pixels, whatever befalls
// the chunks around that data; one whose image data is damaged, or holds more
// or less than the header says, fails. libpng only warns about some faults of
// either kind (the rows so marked), so which warning it is decides.
constexpr int kWidth = 5, kHeight = 4;

struct Picture {
  std::vector<harness::Chunk> written;  // by our writer: IHDR, IDAT..., IEND
  std::string rows;                     // the image data uncompressed: filter 0, then RGBA
  std::string Stored() const { return harness::Stored(rows); }
  // The header, `middle`, the end.
  std::vector<harness::Chunk> Around(std::vector<harness::Chunk> middle) const {
    middle.insert(middle.begin(), written.front());
    middle.push_back(written.back());
    return middle;
  }
  // Our writer's file with `chunk` after its last IDAT.
  std::vector<harness::Chunk> BeforeEnd(harness::Chunk chunk) const {
    std::vector<harness::Chunk> chunks = written;
    chunks.insert(chunks.end() - 1, std::move(chunk));
    return chunks;
  }
};

Picture MakePicture() {
  Picture p;
  p.written = harness::Chunks(Png(kWidth, kHeight));
  const std::vector<std::uint32_t> argb = Pattern(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    p.rows += '\0';
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t c = argb[static_cast<std::size_t>(y) * kWidth + x];
      for (int shift : {16, 8, 0, 24}) p.rows += static_cast<char>(c >> shift);
    }
  }
  return p;
}

// The stream of `rows` with the checksum in an IDAT of its own after the rows,
// so that libpng has every row before it sees the checksum.
std::vector<harness::Chunk> ChecksumAfterTheRows(const Picture& p, bool damaged) {
  std::string z = p.Stored();
  const std::string checksum = z.substr(z.size() - 4);
  z.resize(z.size() - 4);
  z[2] = 0;                                 // the block holding the rows is not the last...
  z += std::string("\x01\0\0\xff\xff", 5);  // ...an empty last block follows
  return p.Around({{"IDAT", z}, {"IDAT", damaged ? std::string(4, '\x55') : checksum}});
}

const std::string kText("Comment\0a picture", 17);

struct Fault {
  const char* name;
  std::vector<harness::Chunk> (*chunks)(const Picture&);
  bool loads;
};
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

const Fault kFaults[] = {
    {"Whole", [](const Picture& p) { return p.written; }, true},
    {"StoredImageData",
     [](const Picture& p) {
       return p.Around({{"IDAT", p.Stored()}});
     },
     true},
    {"ImageDataOverTwoIdats",
     [](const Picture& p) {
       const std::string z = p.Stored();
       return p.Around({{"IDAT", z.substr(0, 30)}, {"IDAT", z.substr(30)}});
     },
     true},
    {"ChecksumInAnIdatAfterTheRows", [](const Picture& p) { return ChecksumAfterTheRows(p, false); }, true},
    {"AnEmptyIdatAfterTheImageData",
     [](const Picture& p) {
       return p.BeforeEnd({"IDAT", ""});
     },
     true},
    // libpng warns "tEXt: CRC error" (and so on) and skips the chunk.
    {"TextWithBadCrcAfterTheImageData",
     [](const Picture& p) {
       return p.BeforeEnd({"tEXt", kText, true});
     },
     true},
    {"CompressedTextWithBadCrcAfterTheImageData",
     [](const Picture& p) {
       return p.BeforeEnd({"zTXt", std::string("Comment\0\0", 9) + harness::Stored("a"), true});
     },
     true},
    {"InternationalTextWithBadCrcAfterTheImageData",
     [](const Picture& p) {
       return p.BeforeEnd({"iTXt", std::string("Comment\0\0\0\0\0a", 13), true});
     },
     true},
    {"TimeWithBadCrcAfterTheImageData",
     [](const Picture& p) {
       return p.BeforeEnd({"tIME", std::string("\x07\xe8\x01\x01\0\0\0", 7), true});
     },
     true},
    {"PrivateChunkWithBadCrcAfterTheImageData",
     [](const Picture& p) {
       return p.BeforeEnd({"prVt", "abc", true});
     },
     true},
    {"TextWithBadCrcBeforeTheImageData",
     [](const Picture& p) {
       std::vector<harness::Chunk> chunks = p.written;
       chunks.insert(chunks.begin() + 1, {"tEXt", kText, true});
       return chunks;
     },
     true},
    // libpng warns "IEND: invalid".
    {"AnEndThatCarriesData",
     [](const Picture& p) {
       std::vector<harness::Chunk> chunks = p.written;
       chunks.back().data = "x";
       return chunks;
     },
     true},

    {"IdatWithBadCrc",
     [](const Picture& p) {
       return p.Around({{"IDAT", p.Stored(), true}});
     },
     false},
    {"SecondIdatWithBadCrc",
     [](const Picture& p) {
       const std::string z = p.Stored();
       return p.Around({{"IDAT", z.substr(0, 30)}, {"IDAT", z.substr(30), true}});
     },
     false},
    {"EmptyIdatWithBadCrcAfterTheImageData",
     [](const Picture& p) {
       return p.BeforeEnd({"IDAT", "", true});
     },
     false},
    {"OneByteTooFew",
     [](const Picture& p) {
       return p.Around({{"IDAT", harness::Stored(p.rows.substr(0, p.rows.size() - 1))}});
     },
     false},
    {"OneRowTooFew",
     [](const Picture& p) {
       return p.Around({{"IDAT", harness::Stored(p.rows.substr(0, p.rows.size() - 1 - 4 * kWidth))}});
     },
     false},
    {"StreamCutShort",
     [](const Picture& p) {
       const std::string z = p.Stored();
       return p.Around({{"IDAT", z.substr(0, z.size() - 6)}});
     },
     false},
    {"StreamWithWrongChecksum",
     [](const Picture& p) {
       std::string z = p.Stored();
       z.back() ^= 1;
       return p.Around({{"IDAT", z}});
     },
     false},
    {"APixelByteChanged",
     [](const Picture& p) {
       std::string z = p.Stored();
       z[2 + 5 + 3] ^= 0x40;
       return p.Around({{"IDAT", z}});
     },
     false},
    {"BadFilterType",
     [](const Picture& p) {
       std::string rows = p.rows;
       rows[1 + 4 * kWidth] = 9;
       return p.Around({{"IDAT", harness::Stored(rows)}});
     },
     false},
    // libpng only warns about these: "IDAT: Too much image data", "IDAT:
    // Extra compressed data", "IDAT: incorrect data check".
    {"OneByteTooMany",
     [](const Picture& p) {
       return p.Around({{"IDAT", harness::Stored(p.rows + 'x')}});
     },
     false},
    {"OneRowTooMany",
     [](const Picture& p) {
       return p.Around({{"IDAT", harness::Stored(p.rows + p.rows.substr(0, 1 + 4 * kWidth))}});
     },
     false},
    {"BytesAfterTheCompressedStream",
     [](const Picture& p) {
       return p.Around({{"IDAT", p.Stored() + "more"}});
     },
     false},
    {"WrongChecksumInAnIdatAfterTheRows", [](const Picture& p) { return ChecksumAfterTheRows(p, true); }, false},
    {"TooMuchImageDataAndABadTextAfterIt",
     [](const Picture& p) {
       return p.Around({{"IDAT", harness::Stored(p.rows + 'x')}, {"tEXt", kText, true}});
     },
     false},
};

class PngFaults : public testing::TestWithParam<Fault> {};

TEST_P(PngFaults, OnlyDamagedImageDataFails) {
  const Picture picture = MakePicture();
  ASSERT_EQ(picture.written.size(), 3u);  // IHDR, IDAT, IEND
  const std::string png = harness::Png(GetParam().chunks(picture));
  int w = 0, h = 0;
  std::vector<std::uint32_t> argb;
  ASSERT_EQ(Decodes(png, &w, &h, &argb), GetParam().loads);
  if (!GetParam().loads) return;
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  EXPECT_EQ(argb, Pattern(kWidth, kHeight));
}

INSTANTIATE_TEST_SUITE_P(Chunks, PngFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
