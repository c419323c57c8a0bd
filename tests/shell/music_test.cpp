// Music and effects through the shell's calls, heard through the headless
// audio device: looping music, effects played once and overlapping, primary
// replacement, stopping, and the error boxes of the loading step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ostream>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/dmusic.h"
#include "platform/backend/headless.h"
#include "shell/shell.h"
#include "support/game_harness.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Kind = plat::dmusic::PlayRecord::Kind;
constexpr int kRate = 44100;

void Be(Bytes& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Le(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One held organ note over the whole song: 1 s at 120 beats a minute.
Bytes OrganMidi() {
  Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500000
                 0x00, 0xC0, 19,                            // church organ
                 0x00, 0xB0, 7,    110,                     // volume
                 0x00, 0x90, 60,   100,                     // note on
                 0x87, 0x40, 0x80, 60,   0,                 // 960 ticks later: note off
                 0x00, 0xFF, 0x2F, 0x00};
  Bytes f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  Be(f, static_cast<std::uint32_t>(track.size()), 4);
  f.insert(f.end(), track.begin(), track.end());
  return f;
}

// A constant level: every frame of the effect can be checked exactly. Mono,
// or stereo when the right channel is given a level of its own.
Bytes LevelWav(double seconds, std::int16_t level, std::optional<std::int16_t> right = {}) {
  const auto frames = static_cast<std::uint32_t>(seconds * kRate);
  const std::uint32_t channels = right ? 2 : 1, bytes = frames * 2 * channels;
  Bytes f = {'R', 'I', 'F', 'F'};
  Le(f, 36 + bytes, 4);
  f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Le(f, 16, 4);
  Le(f, 1, 2);
  Le(f, channels, 2);
  Le(f, kRate, 4);
  Le(f, kRate * 2 * channels, 4);
  Le(f, 2 * channels, 2);
  Le(f, 16, 2);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  Le(f, bytes, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    Le(f, static_cast<std::uint16_t>(level), 2);
    if (right) Le(f, static_cast<std::uint16_t>(*right), 2);
  }
  return f;
}

void Write(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Pulls audio in device-sized blocks, as the audio thread would.
std::vector<float> Render(double seconds) {
  std::vector<float> all;
  int left = static_cast<int>(seconds * kRate);
  while (left > 0) {
    const int n = std::min(left, 1024);
    auto block = plat::headless::RenderAudio(n);
    all.insert(all.end(), block.begin(), block.end());
    left -= n;
  }
  return all;
}

double Rms(const std::vector<float>& s, double from, double to) {
  const auto a = static_cast<std::size_t>(from * kRate) * 2,
             b = std::min(s.size(), static_cast<std::size_t>(to * kRate) * 2);
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
}

// Largest distance of frames [from, to) from a level.
double OffBy(const std::vector<float>& s, int from, int to, float level) {
  double worst = 0;
  for (int i = from * 2; i < to * 2; ++i) worst = std::max(worst, std::fabs(static_cast<double>(s[i]) - level));
  return worst;
}

class Music : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    std::string pattern = scratch::Path("music-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Write(dir_ / "music/organ.mid", OrganMidi());
    Write(dir_ / "music/quarter.wav", LevelWav(0.1, 8192));  // 0.25 for 0.1 s
    // Effects at the level of the game's own (a sixteenth, -24 dBFS), which
    // the mixer passes exactly as they are.
    Write(dir_ / "music/soft.wav", LevelWav(0.1, 2048));
    Write(dir_ / "music/loud.wav", LevelWav(0.5, 29491, 9830));  // 0.9 left, 0.3 right for 0.5 s
    Write(dir_ / "music/eighth.wav", LevelWav(3.0, 4096));       // 0.125 for 3 s
    Write(dir_ / "music/empty.mid", {});
    Write(dir_ / "music/garbage.wav", Bytes(300, 0xA5));
    Bytes midi = OrganMidi();
    Write(dir_ / "music/cut.mid", Bytes(midi.begin(), midi.begin() + 30));
    Bytes wav = LevelWav(0.1, 8192);
    Write(dir_ / "music/cut.wav", Bytes(wav.begin(), wav.begin() + 100));
    fs::current_path(dir_);
    CoInitialize(nullptr);
  }
  void TearDown() override {
    StopAndFreeSegments();
    CloseMusic();
    CoUninitialize();
    plat::dmusic::SetSoundFontsForTest({});
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void Start(bool audio = true) {
    plat::headless::Reset(100000, 0, audio);
    plat::dmusic::ClearPlayLog();
    ASSERT_TRUE(InitMusic());
  }
  static bool BoxShown(const char* sjis) {
    const auto& boxes = plat::headless::MessageBoxes();
    const std::string want = harness::Utf8(sjis);
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const std::string& b) { return b.find(want) != std::string::npos; });
  }

  fs::path old_, dir_;
};

struct LoopCase {
  const char* name;
  DWORD repeats;
  bool soundingAfterItsLength;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class MidiLoop : public Music, public ::testing::WithParamInterface<LoopCase> {};

// The game's MIDI music repeats without end; the same song set to no
// repeats falls silent after its one second (so the first is the loop, not a tail).
TEST_P(MidiLoop, SoundsAfterItsOwnLengthOnlyWhenRepeating) {
  Start();
  ASSERT_TRUE(LoadSegment(0, "music/organ.mid", true));
  g_Segment[0]->SetRepeats(GetParam().repeats);
  PlayMusic(0);
  auto heard = Render(3.0);
  EXPECT_GT(Rms(heard, 0.1, 0.9), 0.01) << "the first pass sounds";
  if (GetParam().soundingAfterItsLength) {
    EXPECT_GT(Rms(heard, 2.1, 2.9), 0.01);
    StopAllMusic();
    auto after = Render(2.0);
    EXPECT_LT(Rms(after, 1.5, 2.0), 1e-4) << "Stop ends it";
  } else {
    EXPECT_LT(Rms(heard, 2.5, 3.0), 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(Repeats, MidiLoop,
                         ::testing::Values(LoopCase{"WithoutEnd", DMUS_SEG_REPEAT_INFINITE, true},
                                           LoopCase{"Once", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Music, WavEffectPlaysOnceAndEndsByItself) {
  Start();
  ASSERT_TRUE(LoadSegment(1, "music/soft.wav", false));
  PlayEffect(1);
  auto heard = Render(0.3);
  EXPECT_LT(OffBy(heard, 0, 4410, 2048.0f / 32768), 1e-6) << "as it is";
  EXPECT_LT(OffBy(heard, 4410, 13230, 0.0f), 1e-4);
}

TEST_F(Music, TwoEffectsOverlap) {
  Start();
  ASSERT_TRUE(LoadSegment(1, "music/soft.wav", false));
  PlayEffect(1);
  auto first = Render(0.05);  // 2205 frames: half the effect
  PlayEffect(1);
  auto second = Render(0.1);
  EXPECT_LT(OffBy(first, 0, 2205, 0.0625f), 1e-4);
  EXPECT_LT(OffBy(second, 0, 2205, 0.125f), 1e-4) << "both instances at once";
  EXPECT_LT(OffBy(second, 2205, 4410, 0.0625f), 1e-4) << "the second alone";
  const auto& log = plat::dmusic::PlayLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].kind == Kind::Secondary && log[1].kind == Kind::Secondary);
}

// Started twice before the device asks for sound, both would play the same
// samples: heard once, at its own level.
TEST_F(Music, AnEffectStartedTwiceOnTheSameSampleSoundsOnce) {
  Start();
  ASSERT_TRUE(LoadSegment(1, "music/soft.wav", false));
  PlayEffect(1);
  PlayEffect(1);
  auto heard = Render(0.2);
  EXPECT_LT(OffBy(heard, 0, 4410, 0.0625f), 1e-4);
  EXPECT_LT(OffBy(heard, 4410, 8820, 0.0f), 1e-4);
  EXPECT_EQ(plat::dmusic::PlayLog().size(), 2u) << "both calls are the game's";
}

TEST_F(Music, EffectOverMusicKeepsTheMusic) {
  Start();
  ASSERT_TRUE(LoadSegment(0, "music/eighth.wav", false));
  ASSERT_TRUE(LoadSegment(1, "music/soft.wav", false));
  PlayMusic(0);
  PlayEffect(1);
  auto heard = Render(0.2);
  EXPECT_LT(OffBy(heard, 0, 4410, 0.1875f), 1e-4);
  EXPECT_LT(OffBy(heard, 4410, 8820, 0.125f), 1e-4);
}

float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

// A pile of loud effects (one started every 5 ms, each 0.25) would sum to
// many times full scale: the effects are turned down together and the mix
// stays under full scale; once they have passed, an effect is as it is again.
TEST_F(Music, APileOfEffectsIsLevelledAndNeverReachesFullScale) {
  Start();
  ASSERT_TRUE(LoadSegment(1, "music/quarter.wav", false));
  ASSERT_TRUE(LoadSegment(2, "music/soft.wav", false));
  std::vector<float> pile;
  for (int i = 0; i < 200; ++i) {
    PlayEffect(1);
    auto b = plat::headless::RenderAudio(220);
    pile.insert(pile.end(), b.begin(), b.end());
  }
  EXPECT_LT(Peak(pile), 0.95f);
  EXPECT_LT(Rms(pile, 0.5, 1.0), 0.12) << "held near the level of one strong effect";
  EXPECT_GT(Rms(pile, 0.5, 1.0), 0.05);
  Render(2.5);  // a pile some 30 dB over the level takes its time to fade from the measure
  PlayEffect(2);
  auto after = Render(0.1);
  EXPECT_LT(OffBy(after, 0, 4410, 2048.0f / 32768), 1e-4);
}

// Music beyond the knee (0.9 on the left, 0.3 on the right) is bent below
// full scale by one gain for both channels, so the stereo picture holds.
TEST_F(Music, LoudMusicIsLimitedWithOneGainForBothChannels) {
  Start();
  ASSERT_TRUE(LoadSegment(0, "music/loud.wav", false));
  PlayMusic(0);
  auto heard = Render(0.6);
  EXPECT_LT(Peak(heard), 0.85f) << "bent below what it was";
  EXPECT_GT(Peak(heard), 0.7f) << "but not squashed";
  for (int i = 0; i < 22050; i += 1000) EXPECT_NEAR(heard[i * 2 + 1] / heard[i * 2], 1.0f / 3, 1e-3) << i;
}

TEST_F(Music, NewPrimaryReplacesThePlayingOne) {
  Start();
  ASSERT_TRUE(LoadSegment(0, "music/organ.mid", true));
  ASSERT_TRUE(LoadSegment(1, "music/eighth.wav", false));
  ASSERT_TRUE(LoadSegment(2, "music/quarter.wav", false));
  PlayMusic(0);
  auto organ = Render(0.5);
  ASSERT_GT(Rms(organ, 0.1, 0.5), 0.01);
  PlayMusic(1);  // the organ's note ends here
  auto heard = Render(2.5);
  EXPECT_LT(OffBy(heard, kRate * 2, kRate * 5 / 2, 0.125f), 1e-3) << "only the new music is left";

  PlayMusic(2);  // a WAV replaced by a WAV: a short fade, then only the new one
  auto swapped = Render(0.05);
  EXPECT_LT(OffBy(swapped, 128, 2205, 0.25f), 1e-3);

  std::vector<std::string> started;
  for (const auto& r : plat::dmusic::PlayLog())
    if (r.kind == Kind::Primary) started.push_back(r.path);
  EXPECT_EQ(started, (std::vector<std::string>{"music/organ.mid", "music/eighth.wav", "music/quarter.wav"}));
}

TEST_F(Music, StopEndsMusicAndEffectsAtOnce) {
  Start();
  ASSERT_TRUE(LoadSegment(0, "music/organ.mid", true));
  ASSERT_TRUE(LoadSegment(1, "music/eighth.wav", false));
  PlayMusic(0);
  PlayEffect(1);
  Render(0.5);
  StopAllMusic();
  auto after = Render(2.0);
  EXPECT_LT(OffBy(after, 128, 2048, 0.0f), 0.05) << "the effect is gone within a few milliseconds";
  EXPECT_LT(Rms(after, 1.5, 2.0), 1e-4);
  ASSERT_FALSE(plat::dmusic::PlayLog().empty());
  EXPECT_EQ(plat::dmusic::PlayLog().back().kind, Kind::Stop);
}

TEST_F(Music, LoadingIntoAHeldSlotReplacesItsSegment) {
  Start();
  ASSERT_TRUE(LoadSegment(3, "music/quarter.wav", false));
  PlayMusic(3);
  ASSERT_TRUE(LoadSegment(3, "music/eighth.wav", false));  // the old one is still playing
  PlayMusic(3);
  auto heard = Render(0.1);
  EXPECT_LT(OffBy(heard, 128, 4410, 0.125f), 1e-3);
  const auto& log = plat::dmusic::PlayLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].path, "music/quarter.wav");
  EXPECT_EQ(log[1].path, "music/eighth.wav");
}

TEST_F(Music, PlayLogNamesTheAudioPath) {
  Start();
  ASSERT_TRUE(LoadSegment(0, "music/organ.mid", true));
  PlayMusic(0, g_AudioPath[0]);
  PlayMusic(0);
  PlayEffect(0);
  PlayEffect(5);  // never loaded: nothing plays
  const auto& log = plat::dmusic::PlayLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].audioPath, g_AudioPath[0]);
  EXPECT_FALSE(log[0].defaultPath);
  EXPECT_TRUE(log[1].defaultPath);
  EXPECT_EQ(log[2].kind, Kind::Secondary);
  EXPECT_TRUE(log[2].defaultPath);
}

struct BadFile {
  const char* path;
  bool isMidi;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.path; }

class BadSoundFile : public Music, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSoundFile, ShowsTheLoadErrorAndLeavesTheSlotEmpty) {
  Start();
  ASSERT_TRUE(LoadSegment(4, "music/quarter.wav", false));
  EXPECT_FALSE(LoadSegment(4, GetParam().path, GetParam().isMidi));
  EXPECT_EQ(g_Segment[4], nullptr);
  EXPECT_TRUE(BoxShown("MIDIファイルのロードに失敗"));
}

INSTANTIATE_TEST_SUITE_P(Files, BadSoundFile,
                         ::testing::Values(BadFile{"music/missing.mid", true}, BadFile{"music/missing.wav", false},
                                           BadFile{"music/empty.mid", true}, BadFile{"music/garbage.wav", false},
                                           BadFile{"music/cut.mid", true}, BadFile{"music/cut.wav", false},
                                           BadFile{"music", true}),
                         [](const auto& info) {
                           const std::string path = info.param.path;
                           std::string name = path.size() > 6 ? path.substr(6) : "Directory";
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(Music, MidiWithoutASoundFontFailsItsDownloadButWavStillPlays) {
  plat::dmusic::SetSoundFontsForTest({"/nonexistent/none.sf2"});
  Start();
  EXPECT_FALSE(LoadSegment(0, "music/organ.mid", true));
  EXPECT_TRUE(BoxShown("セグメントのバンドダウンロードに失敗"));
  EXPECT_NE(g_Segment[0], nullptr) << "a segment that failed after loading stays in its slot";
  ASSERT_TRUE(LoadSegment(1, "music/soft.wav", false));
  PlayEffect(1);
  EXPECT_LT(OffBy(Render(0.05), 0, 2205, 0.0625f), 1e-4);
}

TEST_F(Music, WithoutAnAudioDeviceEverythingStillWorksInSilence) {
  Start(false);
  const auto& notes = plat::headless::DebugNotes();
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                          [](const std::string& n) { return n.find("no audio device") != std::string::npos; }));
  ASSERT_TRUE(LoadSegment(0, "music/organ.mid", true));
  ASSERT_TRUE(LoadSegment(1, "music/quarter.wav", false));
  PlayMusic(0);
  PlayEffect(1);
  StopAllMusic();
  const auto& log = plat::dmusic::PlayLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, Kind::Primary);
  EXPECT_EQ(log[1].kind, Kind::Secondary);
  EXPECT_EQ(log[2].kind, Kind::Stop);
  EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

}  // namespace
