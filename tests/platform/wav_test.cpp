// The WAV reader: sample formats, resampling, and refusal of broken files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/dmusic.h"
#include "platform/headless.h"
#include "platform/wav.h"
#include "support/failing_new.h"
#include "support/scratch.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The output rate handed to the parser. Files built at this rate need no rate change, so their
// expected samples can be written out exactly.
constexpr int kRate = 44100;

// Appends the low `bytes` bytes of v, lowest first, and drops the rest: Le(b, 0x1234, 2) appends
// 34 12.
void Le(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Chunk(Bytes& f, const char* id, const Bytes& body) {
  f.insert(f.end(), id, id + 4);
  Le(f, static_cast<std::uint32_t>(body.size()), 4);
  f.insert(f.end(), body.begin(), body.end());
  // The pad byte keeps the next chunk on an even offset and is not counted in the size field: a
  // 3-byte body takes 8 + 3 + 1 bytes but states 3.
  if (body.size() & 1) f.push_back(0);
}

// Builds the 16-byte format body: tag at 0, channels at 2, rate at 4, bytes per second at 8, block
// align at 12, bits at 14. Stereo 16-bit at 44100 gives 176400 bytes per second and a block align
// of 4.
Bytes Fmt(int channels, int rate, int bits, int tag = 1) {
  Bytes b;
  Le(b, tag, 2);
  Le(b, channels, 2);
  Le(b, rate, 4);
  Le(b, rate * channels * bits / 8, 4);
  Le(b, channels * bits / 8, 2);
  Le(b, bits, 2);
  return b;
}

// Without `extra`, the format chunk's size field sits at offset 16 and the data chunk comes last.
// The helpers that patch bytes by offset depend on this layout.
Bytes Wave(const Bytes& fmt, const Bytes& data, const Bytes& extra = {}) {
  Bytes body = {'W', 'A', 'V', 'E'};
  if (!extra.empty()) Chunk(body, "LIST", extra);
  Chunk(body, "fmt ", fmt);
  Chunk(body, "data", data);
  Bytes f = {'R', 'I', 'F', 'F'};
  // Counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and this field.
  Le(f, static_cast<std::uint32_t>(body.size()), 4);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

bool Parse(const Bytes& b, plat::wav::Sound& s) { return plat::wav::Parse(b.data(), b.size(), kRate, s); }

struct FormatCase {
  const char* name;
  Bytes file;
  std::vector<float> expected;  // interleaved stereo
};
// Printed by name in the test list, not as bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class WavDecodes : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WavDecodes, ToStereoFloat) {
  plat::wav::Sound s;
  ASSERT_TRUE(Parse(GetParam().file, s));
  // Exact comparison works because the expected values are fractions of 128 or 32768, which a
  // float holds without rounding.
  EXPECT_EQ(s.samples, GetParam().expected);
  EXPECT_EQ(s.frames * 2, static_cast<std::int64_t>(s.samples.size()));
}

Bytes Pcm16(std::initializer_list<int> v) {
  Bytes b;
  // Going through int16 keeps the sign bits: -32768 becomes 0x8000, stored as 00 80.
  for (int x : v) Le(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(x)), 2);
  return b;
}

// 8-bit samples are unsigned around 0x80, so 0xC0 gives (192 - 128) / 128 = 0.5. 16-bit samples
// are signed and divided by 32768. A mono sample appears twice, once for each side.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavDecodes,
    ::testing::Values(
        FormatCase{"Mono8", Wave(Fmt(1, kRate, 8), {0x80, 0xC0, 0x00}), {0, 0, 0.5f, 0.5f, -1, -1}},
        FormatCase{"Stereo8", Wave(Fmt(2, kRate, 8), {0x40, 0xC0}), {-0.5f, 0.5f}},
        FormatCase{"Mono16", Wave(Fmt(1, kRate, 16), Pcm16({16384, -32768})), {0.5f, 0.5f, -1, -1}},
        FormatCase{
            "Stereo16", Wave(Fmt(2, kRate, 16), Pcm16({8192, -8192, 0, 32767})), {0.25f, -0.25f, 0, 32767 / 32768.0f}},
        FormatCase{"OddDataSizeIsPadded", Wave(Fmt(1, kRate, 8), {0x80, 0xC0, 0x40}), {0, 0, 0.5f, 0.5f, -0.5f, -0.5f}},
        FormatCase{
            "UnknownChunksAreSkipped", Wave(Fmt(1, kRate, 16), Pcm16({16384}), {'I', 'N', 'F', 'O', 1}), {0.5f, 0.5f}},
        FormatCase{"NoSamples", Wave(Fmt(2, kRate, 16), {}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Other rates are resampled to the mixer's: the length follows the rate and
// a constant level stays constant.
TEST(Wav, OtherRatesAreResampled) {
  for (int rate : {8000, 11025, 22050, 48000}) {
    Bytes data;
    for (int i = 0; i < rate / 10; ++i) Le(data, 8192, 2);  // 0.1 s at 0.25
    plat::wav::Sound s;
    ASSERT_TRUE(Parse(Wave(Fmt(1, rate, 16), data), s)) << rate;
    // Starts from the frames really written, since rate / 10 rounds down: 11025 gives 1102 frames,
    // hence 4408 and not 4410.
    EXPECT_EQ(s.frames, static_cast<std::int64_t>(rate / 10) * kRate / rate) << rate;
    // Covers the first and last samples too, so a resampler that fades toward zero at the ends
    // fails here.
    for (float v : s.samples) ASSERT_NEAR(v, 0.25f, 1e-5f) << rate;
  }
}

// Out of memory while the samples are decoded or resampled refuses the
// sound as a damaged one is, whichever allocation runs out.
TEST(Wav, EachAllocationFailingRefusesTheSound) {
  for (int rate : {kRate, 22050}) {
    Bytes data;
    for (int i = 0; i < 64; ++i) Le(data, static_cast<std::uint32_t>(i * 512), 2);
    const Bytes file = Wave(Fmt(1, rate, 16), data);
    failing_new::EachAllocationFailing([&] {
      plat::wav::Sound s;
      return Parse(file, s) && s.frames == 64 * kRate / rate;
    });
  }
}

// The same through the music loader, which also names, reads and wraps the
// sound: it refuses the file instead of ending the game.
TEST(Wav, EachAllocationFailingInTheMusicLoaderRefusesTheSound) {
  Bytes data;
  for (int i = 0; i < 64; ++i) Le(data, static_cast<std::uint32_t>(i * 512), 2);
  const Bytes file = Wave(Fmt(1, 22050, 16), data);
  const std::string path = scratch::Path("memory.wav");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  const std::wstring widePath(path.begin(), path.end());
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IDirectMusicLoader8* loader = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                             reinterpret_cast<LPVOID*>(&loader)),
            S_OK);
  failing_new::EachAllocationFailing([&] {
    IDirectMusicSegment8* segment = nullptr;
    const HRESULT hr =
        loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                   const_cast<WCHAR*>(widePath.c_str()), reinterpret_cast<void**>(&segment));
    if (segment) segment->Release();
    // The refusal notes its reason; forgotten (with no allocation left to
    // fail), so only what the load itself keeps counts.
    failing_new::g_failIn = -1;
    plat::headless::Reset();
    return hr == S_OK && segment;
  });
  loader->Release();
  CoUninitialize();
  std::remove(path.c_str());
}

TEST(Wav, WrongRiffSizeIsBoundedByTheFile) {
  Bytes f = Wave(Fmt(1, kRate, 16), Pcm16({16384}));
  f[4] = f[5] = f[6] = f[7] = 0xFF;  // claims 4 GB
  plat::wav::Sound s;
  ASSERT_TRUE(Parse(f, s));
  EXPECT_EQ(s.frames, 1);
}

struct BadCase {
  const char* name;
  Bytes file;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class WavRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(WavRefuses, BrokenFile) {
  plat::wav::Sound s;
  std::string why;
  // Calls the parser directly because the short helper above has no argument for the reason, which
  // a refusal must fill in.
  EXPECT_FALSE(plat::wav::Parse(GetParam().file.data(), GetParam().file.size(), kRate, s, &why));
  EXPECT_FALSE(why.empty());
}

Bytes WithDataLength(std::uint32_t len) {
  Bytes f = Wave(Fmt(1, kRate, 16), Pcm16({1, 2, 3}));
  // Three 16-bit samples fill the last 6 bytes with no pad, and the size field is the 4 bytes
  // before them: offset 40 of 50.
  const std::size_t at = f.size() - 6 - 4;  // the data chunk's size field
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(len >> (8 * i));
  return f;
}

Bytes WithFmtLength(std::uint32_t len) {
  Bytes f = Wave(Fmt(1, kRate, 16), Pcm16({1}));
  // Offset 16 follows the 12-byte RIFF header and the 4-byte chunk id.
  for (int i = 0; i < 4; ++i) f[16 + i] = static_cast<std::uint8_t>(len >> (8 * i));
  return f;
}

Bytes WithBlockAlign(int align) {
  Bytes fmt = Fmt(2, kRate, 16);
  // Offset 12 in the format body is the low byte of the block align, which is 4 for stereo 16-bit.
  fmt[12] = static_cast<std::uint8_t>(align);
  return Wave(fmt, Pcm16({1, 2}));
}

// The huge lengths test the bounds arithmetic: the format body starts at 20, and 20 + 0xFFFFFFF0
// wraps to 4 in 32 bits, which would look in range.
INSTANTIATE_TEST_SUITE_P(Files, WavRefuses,
                         ::testing::Values(BadCase{"Empty", {}},
                                           BadCase{"NotRiff", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1}},
                                           BadCase{"DataLongerThanFile", WithDataLength(1000)},
                                           BadCase{"HugeDataLength", WithDataLength(0xFFFFFFF0)},
                                           BadCase{"HugeFormatLength", WithFmtLength(0xFFFFFFF0)},
                                           BadCase{"ShortFormat", Wave(Bytes{1, 0, 1, 0}, Pcm16({1}))},
                                           BadCase{"NoData",
                                                   [] {
                                                     Bytes f = Wave(Fmt(1, kRate, 16), {});
                                                     // Empty data leaves just an 8-byte chunk header at
                                                     // the end, so this removes the whole chunk.
                                                     f.resize(f.size() - 8);
                                                     // Restates the RIFF size, now 28, so that the absent
                                                     // data chunk is the one thing wrong. One byte is
                                                     // enough because the upper three are already zero.
                                                     f[4] = static_cast<std::uint8_t>(f.size() - 8);
                                                     return f;
                                                   }()},
                                           BadCase{"FourChannels", Wave(Fmt(4, kRate, 16), Pcm16({1, 2, 3, 4}))},
                                           BadCase{"TwelveBits", Wave(Fmt(1, kRate, 12), Pcm16({1}))},
                                           BadCase{"RateZero", Wave(Fmt(1, 0, 16), Pcm16({1}))},
                                           BadCase{"Compressed", Wave(Fmt(1, kRate, 4, 2), {0, 0})},
                                           BadCase{"BadBlockAlign", WithBlockAlign(3)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Wav, EveryTruncationInsideTheChunksFails) {
  // The data has an even length, so the file ends in a sample byte. With a pad byte at the end,
  // the longest cut would lose no sound.
  const Bytes good = Wave(Fmt(2, kRate, 16), Pcm16({1, 2, 3, 4, 5, 6}));
  plat::wav::Sound s;
  ASSERT_TRUE(Parse(good, s));
  for (std::size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + n);
    EXPECT_FALSE(Parse(cut, s)) << "cut at " << n;
  }
}

TEST(Wav, DamagedFilesNeverCrash) {
  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 rng(11);
  Bytes data;
  for (int i = 0; i < 64; ++i) Le(data, static_cast<std::uint32_t>(i * 500), 2);
  // 22050 Hz takes files that still parse through the resampler as well.
  const Bytes base = Wave(Fmt(2, 22050, 16), data, {'I', 'N', 'F', 'O'});
  for (int round = 0; round < 3000; ++round) {
    Bytes f = base;
    const int hits = 1 + static_cast<int>(rng() % 4);
    for (int h = 0; h < hits; ++h) f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
    plat::wav::Sound s;
    // Either result is accepted, since damage to sample bytes alone leaves a valid file. A success
    // must still hold two samples per frame.
    if (Parse(f, s)) {
      ASSERT_EQ(s.samples.size(), static_cast<std::size_t>(s.frames) * 2);
    }
  }
}

}  // namespace
