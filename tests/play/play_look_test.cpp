// Screenshots of a stage at its main moments, to look at: the intro, play
// with strikes and effects, the clear banner and the game-over banner.
#include <gtest/gtest.h>

#include <string>

#include "play_bot.h"
#include "play_fixture.h"

namespace {

void RenderNextFrame(bool on) { plat::headless::SetRenderEnabled(on); }

TEST(PlayLook, IntroPlayAndClear) {
  playtest::Bot bot;
  int shots = 0, clearShot = 0;
  auto r = playtest::RunPlay(0, [&](int f) {
    bot.Step(f);
    const bool rendered = plat::headless::RenderEnabled();
    RenderNextFrame(f == 29 || f == 59 || f == 99 || (f > 3000 && shots < 3) ||
                    (clearShot == 0 && g_ClearAlpha >= 200));
    if (f == 30) harness::SaveScreen("play_intro");
    if (f == 60) harness::SaveScreen("play_intro_fade");
    if (f == 100) harness::SaveScreen("play_start");
    // Frames in which the beam shows, with a burst running.
    if (f > 3000 && shots < 3 && g_BeamQuad.v[0].y == 120.0f && g_BurstAlpha > 150)
      harness::SaveScreen("play_strike_" + std::to_string(++shots));
    g_BeamQuad.v[0].y = -1.0f;
    if (clearShot == 0 && g_ClearAlpha >= 200 && rendered) {
      clearShot = f;
      harness::SaveScreen("play_clear");
    }
    return g_FrameNo == 3;
  });
  for (auto& m : r.messageBoxes) ADD_FAILURE() << m;
  EXPECT_EQ(shots, 3);
  EXPECT_GT(clearShot, 0);
}

TEST(PlayLook, GameOver) {
  auto r = playtest::RunPlay(1, [&](int f) {
    if (f == 150) playtest::JumpToEnd();
    RenderNextFrame(f == 159 || f == 180 || f == 230);
    if (f == 160) harness::SaveScreen("play_gameover_falling");
    if (f == 181) harness::SaveScreen("play_gameover_landed");
    if (f == 231) harness::SaveScreen("play_gameover_broken");
    return f < 240;
  });
  for (auto& m : r.messageBoxes) ADD_FAILURE() << m;
}

}  // namespace
