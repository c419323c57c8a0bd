// The retry countdown through the real frame loop: 99 frames per number from
// 10, Start taking seconds off, and the game-over glyphs that fall, bounce
// and spread into their row.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/backend/headless.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern int g_RetrySeconds;
extern int g_RetryHundredths;
extern int g_RetryGameOver;
extern float g_RetryTileX[4];
extern float g_RetryTileY[4];
extern float g_RetryGlyphX[7];
extern float g_RetryGlyphY;
extern float g_RetryFallSpeed;
extern const char* const g_GameOverGlyphs[7];

namespace {

harness::RunOptions Opts(bool render = false) {
  harness::RunOptions o;
  o.startScene = 34;
  o.render = render;
  return o;
}

struct Frame {
  int seconds, gameOver;
  float y, speed;
  float x[7];
};

std::vector<Frame> RunCountdown(int frames, const std::function<void(int)>& act = nullptr, bool render = false) {
  g_RetryGameOver = 0;  // nothing in the game sets it back; a new run of the scene here must
  std::vector<Frame> out;
  harness::RunGame(Opts(render), [&](int frame) {
    Frame f{g_RetrySeconds, g_RetryGameOver, g_RetryGlyphY, g_RetryFallSpeed, {}};
    std::memcpy(f.x, g_RetryGlyphX, sizeof f.x);
    out.push_back(f);
    if (act) act(frame);
    return frame + 1 < frames;
  });
  return out;
}

TEST(RetryCountdown, EachNumberFrom10StaysFor99FramesThenTheGlyphsCome) {
  auto f = RunCountdown(1000);
  ASSERT_EQ(f.size(), 1000u);
  EXPECT_EQ(f[0].seconds, 10);  // 11 is never shown
  for (int n = 10; n >= 1; --n) {
    int count = 0;
    for (int i = 0; i < 990; ++i) count += f[i].seconds == n;
    EXPECT_EQ(count, 99) << n;
  }
  for (int i = 0; i < 990; ++i) ASSERT_EQ(f[i].gameOver, 0) << i;
  // The 991st frame is the first of the game-over phase and draws the glyphs.
  EXPECT_EQ(f[990].gameOver, 1);
  EXPECT_EQ(f[990].seconds, 0);
  EXPECT_GT(f[990].y, 0.0f);
  EXPECT_EQ(f[989].y, 0.0f);
}

TEST(RetryCountdown, GlyphsBounceFirstInTheir44thFrameAndComeToRestInTheirRow) {
  auto f = RunCountdown(990 + 1500);
  auto phase = [&](int k) { return f[989 + k]; };  // k = 1: the first game-over frame
  for (int k = 1; k < 44; ++k) EXPECT_LT(phase(k).y, 240.0f) << k;
  EXPECT_EQ(phase(44).y, 240.0f);
  EXPECT_NEAR(phase(43).speed, 9.6f, 1e-4);
  EXPECT_NEAR(phase(44).speed, -8.036f, 1e-4);
  // On the bounce frame nobody spreads.
  for (int g = 0; g < 7; ++g) EXPECT_EQ(phase(44).x[g], phase(43).x[g]) << g;
  // At rest: on the floor line, each glyph stopped at the step that reached
  // or passed its target.
  const Frame& last = f.back();
  EXPECT_EQ(last.y, 240.0f);
  const int expected[7] = {59, 139, 219, 300, 380, 460, 540};
  for (int g = 0; g < 7; ++g) EXPECT_EQ(static_cast<int>(last.x[g]), expected[g]) << g;
  // Rest means rest: nothing moves in the last 200 frames.
  const Frame& before = f[f.size() - 200];
  EXPECT_EQ(before.y, 240.0f);
  for (int g = 0; g < 7; ++g) EXPECT_EQ(before.x[g], last.x[g]) << g;
}

TEST(RetryCountdown, StartTakesOneSecondPerPress) {
  auto f = RunCountdown(60, [](int frame) {
    if (frame == 10) harness::TapKey(VK_RETURN, 16, 8);
    if (frame == 20) harness::PressKey(VK_RETURN);  // held: still one second
  });
  EXPECT_EQ(f[10].seconds, 10);
  EXPECT_EQ(f[11].seconds, 9);
  EXPECT_EQ(f[20].seconds, 9);
  EXPECT_EQ(f[21].seconds, 8);
  EXPECT_EQ(f[59].seconds, 8);
  EXPECT_EQ(g_Input[0].Start, 0);
}

TEST(RetryCountdown, AStartFromOneToZeroShowsZeroThenTheGameOver) {
  auto f = RunCountdown(30, [](int frame) {
    if (frame == 3) g_RetrySeconds = 1;
    if (frame == 10) harness::TapKey(VK_RETURN, 16, 8);
  });
  EXPECT_EQ(f[10].seconds, 1);
  EXPECT_EQ(f[11].seconds, 0);
  EXPECT_EQ(f[11].gameOver, 0);
  EXPECT_EQ(f[12].gameOver, 1);
}

TEST(RetryCountdown, TilesScrollLeftAndDownAndWrapWithoutAGap) {
  std::vector<std::array<float, 8>> tiles;
  RunCountdown(1000, [&](int) {
    std::array<float, 8> t{};
    for (int i = 0; i < 4; ++i) {
      t[i] = g_RetryTileX[i];
      t[4 + i] = g_RetryTileY[i];
    }
    tiles.push_back(t);
  });
  EXPECT_EQ(tiles[0][0], -1.0f);
  EXPECT_EQ(tiles[0][4], 1.0f);
  for (const auto& t : tiles) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_GE(t[i], -640.0f);
      EXPECT_LE(t[i], 639.0f);
      EXPECT_GE(t[4 + i], -479.0f);
      EXPECT_LE(t[4 + i], 480.0f);
    }
    // Two columns 640 apart and two rows 480 apart cover the screen.
    float dx = t[1] - t[0], dy = t[7] - t[4];
    EXPECT_TRUE(dx == 640.0f || dx == -640.0f);
    EXPECT_TRUE(dy == 480.0f || dy == -480.0f);
  }
}

TEST(RetryCountdown, TheGlyphsAreTheGameOverWords) {
  const char* words[7] = {"げ", "～", "む", "お", "～", "ば", "～"};
  for (int k = 0; k < 7; ++k) {
    EXPECT_STREQ(g_GameOverGlyphs[k], words[k]) << k;
    EXPECT_EQ(std::strlen(g_GameOverGlyphs[k]), 2u) << k;  // one double-byte character
  }
}

TEST(RetryCountdown, Screens) {
  harness::Box countdown, glyphs;
  RunCountdown(
      2200,
      [&](int frame) {
        if (frame == 500) {
          harness::SaveScreen("retry_countdown");
          countdown = harness::InkBox(harness::Dark);
        }
        if (frame == 1040) harness::SaveScreen("retry_glyphs_falling");
        if (frame == 2199) {
          harness::SaveScreen("retry_glyphs_rest");
          glyphs = harness::InkBox(harness::Dark);
        }
      },
      true);
  // The only black on the screen is the text: "RETRY?     %2d" in the
  // default font from (200, 240), 13 half-width cells of 14 x 28.
  EXPECT_TRUE(harness::Within(countdown, {200, 240, 382, 268})) << countdown;
  EXPECT_LT(countdown.left, 210) << countdown;
  EXPECT_GT(countdown.right, 360) << countdown;
  // At rest the seven glyphs stand on y 240 from x 59 to 540 + one glyph
  // (a glyph's ink may reach a pixel or two past its cell).
  EXPECT_TRUE(harness::Within(glyphs, {57, 237, 570, 270})) << glyphs;
  EXPECT_LT(glyphs.left, 70) << glyphs;
  EXPECT_GT(glyphs.right, 550) << glyphs;
}

}  // namespace
