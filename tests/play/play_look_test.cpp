// Screenshots of a stage at its main moments, to look at: the intro, play
// with strikes and effects, the clear banner and the game-over banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/draw_log.h"
#include "play_bot.h"
#include "play_fixture.h"

namespace {

void RenderNextFrame(bool on) { plat::headless::SetRenderEnabled(on); }

// The draws of the frames while recording, as the slot each was drawn from
// and its four corners.
struct Drawn {
  int slot;
  float x[4], y[4];
};
class FrameDraws {
 public:
  ~FrameDraws() { Take(); }
  void Record() { plat::SetDrawRecorder(&log_); }
  std::vector<Drawn> Take() {
    plat::SetDrawRecorder(nullptr);
    std::vector<Drawn> out;
    for (const auto& d : log_) {
      if (d.vertices.size() != 4) continue;
      Drawn q{-1, {}, {}};
      for (int i = 0; i < kTextureSlots; ++i)
        if (d.texture && g_Texture[i] == d.texture) q.slot = i;
      for (int i = 0; i < 4; ++i) {
        q.x[i] = d.vertices[i].x;
        q.y[i] = d.vertices[i].y;
      }
      out.push_back(q);
    }
    plat::ReleaseRecordedDraws(log_);
    return out;
  }

 private:
  std::vector<plat::RecordedDraw> log_;
};

// A quad of `slot` with these corners, in fan order, was drawn.
bool Drew(const std::vector<Drawn>& frame, int slot, std::vector<std::pair<float, float>> corners) {
  for (const Drawn& d : frame) {
    bool same = d.slot == slot;
    for (int i = 0; i < 4 && same; ++i) same = d.x[i] == corners[i].first && d.y[i] == corners[i].second;
    if (same) return true;
  }
  return false;
}
bool DrewBox(const std::vector<Drawn>& frame, int slot, float l, float t, float r, float b) {
  return Drew(frame, slot, {{l, t}, {r, t}, {r, b}, {l, b}});
}
constexpr int kNumberSlot = 8;  // number.png: the banners

TEST(PlayLook, IntroPlayAndClear) {
  playtest::Bot bot;
  int shots = 0, clearShot = 0;
  FrameDraws record;
  std::vector<Drawn> intro, clear;
  auto r = playtest::RunPlay(0, [&](int f) {
    bot.Step(f);
    const bool rendered = plat::headless::RenderEnabled();
    RenderNextFrame(f == 29 || f == 59 || f == 99 || (f > 3000 && shots < 3) ||
                    (clearShot == 0 && g_ClearAlpha >= 200));
    if (f == 29) record.Record();
    if (f == 30) {
      intro = record.Take();
      harness::SaveScreen("play_intro");
    }
    if (f == 60) harness::SaveScreen("play_intro_fade");
    if (f == 100) harness::SaveScreen("play_start");
    // Frames in which the beam shows, with a burst running.
    if (f > 3000 && shots < 3 && g_BeamQuad.v[0].y == 120.0f && g_BurstAlpha > 150)
      harness::SaveScreen("play_strike_" + std::to_string(++shots));
    g_BeamQuad.v[0].y = -1.0f;
    if (clearShot == 0 && g_ClearAlpha >= 200 && rendered) {
      clearShot = f;
      clear = record.Take();
      harness::SaveScreen("play_clear");
    }
    if (clearShot == 0 && g_ClearAlpha >= 200) record.Record();
    return g_FrameNo == 3;
  });
  for (auto& m : r.messageBoxes) ADD_FAILURE() << m;
  EXPECT_EQ(shots, 3);
  EXPECT_GT(clearShot, 0);
  // The intro's label (288 x 96 at (280, 230)) and stage figure (64 x 128 at
  // (450, 230)) before they stretch; the clear banner 288 x 96 in the middle.
  EXPECT_TRUE(DrewBox(intro, kNumberSlot, 136, 182, 424, 278));
  EXPECT_TRUE(DrewBox(intro, kNumberSlot, 418, 166, 482, 294));
  EXPECT_TRUE(DrewBox(clear, kNumberSlot, 176, 192, 464, 288));
}

TEST(PlayLook, GameOver) {
  FrameDraws record;
  std::vector<Drawn> landed, broken;
  auto r = playtest::RunPlay(1, [&](int f) {
    if (f == 150) playtest::JumpToEnd();
    RenderNextFrame(f == 159 || f == 180 || f == 230);
    if (f == 180 || f == 230) record.Record();
    if (f == 160) harness::SaveScreen("play_gameover_falling");
    if (f == 181) {
      landed = record.Take();
      harness::SaveScreen("play_gameover_landed");
    }
    if (f == 231) {
      broken = record.Take();
      harness::SaveScreen("play_gameover_broken");
    }
    return f < 240;
  });
  for (auto& m : r.messageBoxes) ADD_FAILURE() << m;
  // Landed at y 325: 288 x 96 centred at (300, 225); broken, its corners
  // pushed apart.
  EXPECT_TRUE(DrewBox(landed, kNumberSlot, 156, 177, 444, 273));
  EXPECT_TRUE(Drew(broken, kNumberSlot, {{186, 147}, {454, 207}, {414, 303}, {136, 243}}));
}

}  // namespace
