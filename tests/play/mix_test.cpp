// The sound mix as a player hears it, through the game's own synthesizer and
// mixer: a stage played hard (strikes without pause, the part held on the
// rising objects so that they are pushed) never reaches full scale and stays
// near the loudness of its music, and every effect stands out over the music
// of the scene that plays it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "play_bot.h"
#include "play_fixture.h"
#include "shell/shell.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 1024;  // what the real audio device asks for at a time

double Db(double power) { return 10.0 * std::log10(std::max(power, 1e-20)); }

// Mean power of frames [from, to).
double Power(const std::vector<float>& s, std::size_t from, std::size_t to) {
  to = std::min(to, s.size() / 2);
  double sum = 0;
  for (std::size_t i = from * 2; i < to * 2; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? sum / static_cast<double>((to - from) * 2) : 0.0;
}

std::size_t FullScale(const std::vector<float>& s, std::size_t from = 0) {
  return static_cast<std::size_t>(std::count_if(s.begin() + static_cast<std::ptrdiff_t>(std::min(from * 2, s.size())),
                                                s.end(), [](float v) { return std::fabs(v) >= 1.0f; }));
}

float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

// Pulls audio in device-sized blocks as the virtual clock goes by, so that
// the game's calls reach the mixer with the timing a player's device gives.
struct Listener {
  std::uint32_t from = 0;
  std::vector<float> heard;
  void Start() { from = plat::headless::Clock(); }
  void Follow() {
    const auto due = static_cast<std::size_t>(plat::headless::Clock() - from) * kRate / 1000;
    while (heard.size() / 2 + kBlock <= due) {
      auto b = plat::headless::RenderAudio(kBlock);
      heard.insert(heard.end(), b.begin(), b.end());
    }
  }
};

std::vector<float> RenderFor(double seconds) {
  std::vector<float> all;
  for (auto n = static_cast<long>(seconds * kRate); n > 0; n -= kBlock) {
    auto b = plat::headless::RenderAudio(static_cast<int>(std::min<long>(n, kBlock)));
    all.insert(all.end(), b.begin(), b.end());
  }
  return all;
}

// The shell's music system on its own, in the generated data directory.
class Sound {
 public:
  Sound() {
    if (chdir(harness::DataDir().c_str()) != 0) ADD_FAILURE() << "no data directory";
    plat::headless::Reset(100000, 0, true);
    CoInitialize(nullptr);
    ok_ = InitMusic();
  }
  ~Sound() {
    StopAndFreeSegments();
    CloseMusic();
    CoUninitialize();
  }
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// A song from its start, alone.
std::vector<float> MusicAlone(const char* song, double seconds) {
  Sound s;
  EXPECT_TRUE(s.Ok());
  EXPECT_TRUE(LoadSegment(0, song, true));
  PlayMusic(0);
  return RenderFor(seconds);
}

// One effect, alone, over its duration.
std::vector<float> EffectAlone(const char* file) {
  Sound s;
  EXPECT_TRUE(s.Ok());
  EXPECT_TRUE(LoadSegment(1, file, false));
  PlayEffect(1);
  auto heard = RenderFor(3.0);
  // Its duration: from the first to the last sample within 40 dB of its peak.
  const float floor = Peak(heard) * 0.01f;
  auto loud = [&](std::size_t f) { return std::fabs(heard[f * 2]) >= floor || std::fabs(heard[f * 2 + 1]) >= floor; };
  std::size_t from = 0, to = heard.size() / 2;
  while (from < to && !loud(from)) ++from;
  while (to > from && !loud(to - 1)) --to;
  return std::vector<float>(heard.begin() + static_cast<std::ptrdiff_t>(from * 2),
                            heard.begin() + static_cast<std::ptrdiff_t>(to * 2));
}

// Holds the part on the rising object nearest it and strikes without pause,
// alternating the two sides: as hard as a player can make the effects come.
struct HeavyPlayer {
  playtest::Bot keys;
  bool left = false;

  void Step(int frame) {
    if (g_IntroCount > 0 || g_PlayResult != 0) return;
    const float px = 420.0f + g_PlayerDX, py = 250.0f + g_PartDY;
    int target = -1;
    float best = 1e9f;
    for (int i = 0; i < kObjectSlots; ++i) {
      if (g_ObjState[i] != ObjRising || g_ObjPos[i].y < 170.0f || g_ObjPos[i].y > 450.0f) continue;
      const float d = std::fabs(g_ObjPos[i].x - px) + std::fabs(g_ObjPos[i].y - py);
      if (d < best) {
        best = d;
        target = i;
      }
    }
    const InputState& in = g_Input[0];
    const float wantX = target >= 0 ? g_ObjPos[target].x : px, wantY = target >= 0 ? g_ObjPos[target].y : py;
    keys.Hold(frame, VK_LEFT, px > wantX + 4.0f, in.Left);
    keys.Hold(frame, VK_RIGHT, px < wantX - 4.0f, in.Right);
    keys.Hold(frame, VK_UP, py > wantY + 4.0f, in.Up);
    keys.Hold(frame, VK_DOWN, py < wantY - 4.0f, in.Down);
    if (g_SwingAnim == 0) {
      keys.Emit(frame, left ? 'Z' : 'X', 20);
      left = !left;
    }
  }
};

constexpr double kPlaySeconds = 60.0;
constexpr int kStage = 2;  // the busiest stage with the loudest music
constexpr const char* kStageSong = "music/BGM/play/04.mid";

TEST(Mix, HeavyPlayNeverReachesFullScaleAndStaysNearTheMusicsLoudness) {
  HeavyPlayer player;
  Listener ear;
  std::size_t playFrom = 0;
  int pushesFrom = 0, swingsFrom = 0;
  playtest::RunPlay(kStage, [&](int f) {
    if (f == 1) ear.Start();
    ear.Follow();
    if (playFrom == 0 && f > 1 && g_IntroCount == 0) {
      playFrom = ear.heard.size() / 2;
      pushesFrom = playtest::EffectCount("sanz.wav");
      swingsFrom = playtest::EffectCount("swing.wav");
    }
    player.Step(f);
    return playFrom == 0 || ear.heard.size() / 2 < playFrom + static_cast<std::size_t>(kPlaySeconds * kRate);
  });
  ASSERT_GT(playFrom, 0u);
  const int pushes = playtest::EffectCount("sanz.wav") - pushesFrom;
  const int swings = playtest::EffectCount("swing.wav") - swingsFrom;
  // Hard play: a strike every few frames and the push sound started again
  // in most of the frames of a strike.
  EXPECT_GT(swings, 400);
  EXPECT_GT(pushes, 1500);

  const auto music = MusicAlone(kStageSong, static_cast<double>(ear.heard.size()) / 2 / kRate);
  const std::size_t end = std::min(music.size(), ear.heard.size()) / 2;
  const double playDb = Db(Power(ear.heard, playFrom, end)), musicDb = Db(Power(music, playFrom, end));
  std::printf(
      "heavy play: %d strikes, %d push starts in %.0f s; full-scale samples %zu; peak %.3f; loudness "
      "%.1f dB against %.1f dB for the music alone\n",
      swings, pushes, kPlaySeconds, FullScale(ear.heard), Peak(ear.heard), playDb, musicDb);
  EXPECT_EQ(FullScale(ear.heard), 0u);
  EXPECT_LT(Peak(ear.heard), 1.0f);
  EXPECT_LE(playDb - musicDb, 6.0);
}

struct EffectCase {
  const char* file;
  std::vector<const char*> songs;  // the music of the scenes that play it
};

// Each effect over the music of every scene that plays it: its level over its
// own duration against the music's over windows of that duration (the mean
// power of such windows spread over the song's first half minute).
TEST(Mix, EveryEffectStandsOutOverItsScenesMusic) {
  const std::vector<const char*> stages = {"music/BGM/play/02.mid", "music/BGM/play/03.mid", kStageSong};
  const std::vector<const char*> calls = {"music/BGM/speak/part1_01.mid", "music/BGM/speak/part2.mid",
                                          "music/BGM/speak/part3_01.mid"};
  const std::vector<EffectCase> cases = {
      {"music/SE/cursor.wav", {"music/BGM/start/02.mid"}},
      {"music/SE/enter.wav", {"music/BGM/start/02.mid"}},
      {"music/SE/colltel.wav", calls},
      {"music/SE/pushtel.wav", calls},
      {"music/SE/raiwalk.wav", stages},
      {"music/SE/swing.wav", stages},
      {"music/SE/sanz.wav", stages},
      {"music/SE/gaugeup.wav", stages},
      {"music/SE/voiceact02.wav", stages},
      {"music/SE/bab02.wav", stages},
      {"music/SE/pos.wav", stages},
      {"music/SE/gata.wav", stages},
  };
  std::vector<std::pair<const char*, std::vector<float>>> songs;
  auto song = [&](const char* path) -> const std::vector<float>& {
    for (const auto& s : songs)
      if (s.first == path) return s.second;
    songs.emplace_back(path, MusicAlone(path, 32.0));
    return songs.back().second;
  };
  for (const auto& c : cases) {
    const auto fx = EffectAlone(c.file);
    const std::size_t len = fx.size() / 2;
    ASSERT_GT(len, 0u) << c.file;
    const double fxDb = Db(Power(fx, 0, len));
    for (const char* path : c.songs) {
      const auto& m = song(path);
      double sum = 0;
      int n = 0;
      for (std::size_t at = kRate * 2; at + len <= m.size() / 2; at += kRate / 4, ++n) sum += Power(m, at, at + len);
      const double musicDb = Db(sum / n);
      std::printf("%-24s %5.0f ms  peak %.2f  %6.1f dB  over %-30s %6.1f dB: %+5.1f dB\n", c.file,
                  1000.0 * static_cast<double>(len) / kRate, Peak(fx), fxDb, path, musicDb, fxDb - musicDb);
      EXPECT_GE(fxDb - musicDb, 3.0) << c.file << " over " << path;
    }
  }
}

// The push sound as the game starts it at its densest, again in every frame
// while an object is pushed: the pile-up is no louder than one strong effect.
TEST(Mix, PushSoundStartedEveryFrameIsNoLouderThanOneStrongEffect) {
  const auto swing = EffectAlone("music/SE/swing.wav");
  const double strongDb = Db(Power(swing, 0, swing.size() / 2));
  std::vector<float> heard;
  {
    Sound s;
    ASSERT_TRUE(s.Ok());
    ASSERT_TRUE(LoadSegment(5, "music/SE/sanz.wav", false));
    std::size_t rendered = 0;
    for (int frame = 0; frame < 125; ++frame) {  // 2 s of 16 ms frames
      PlayEffect(5);
      for (const std::size_t due = static_cast<std::size_t>(frame + 1) * 16 * kRate / 1000; rendered + kBlock <= due;
           rendered += kBlock) {
        auto b = plat::headless::RenderAudio(kBlock);
        heard.insert(heard.end(), b.begin(), b.end());
      }
    }
  }
  const double pileDb = Db(Power(heard, kRate / 2, heard.size() / 2));
  std::printf("push started every frame: %.1f dB, peak %.2f; the strike sound alone: %.1f dB\n", pileDb, Peak(heard),
              strongDb);
  EXPECT_LE(pileDb, strongDb);
}

}  // namespace
