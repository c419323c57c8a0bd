// Whole stages: an idle run of each stage ends in game over and returns to
// the title; a recorded input script clears stage 0 and reaches the result
// screen.
#include <gtest/gtest.h>

#include <vector>

#include "play_bot.h"
#include "play_fixture.h"

namespace {

using playtest::RunPlay;
using playtest::ScriptEvent;

TEST(Stage, IdleRunEndsInGameOverAndReturnsToTheTitle) {
  for (int s = 0; s < 3; ++s) {
    int overAt = -1, titleAt = -1;
    int escaped = 0;
    RunPlay(s, [&](int f) {
      if (overAt < 0 && g_PlayResult == 1) overAt = f;
      if (g_FrameNo == 3) escaped = g_EscapedCount;
      if (g_FrameNo == 1) {
        titleAt = f;
        return false;
      }
      return f < 14000;
    });
    // Phase 2 begins at the end of frame 99 + 120 ticks of 100 frames.
    EXPECT_EQ(overAt, 12099) << "stage " << s;
    EXPECT_EQ(titleAt, overAt + 14 + 49 + 51 + 1) << "stage " << s;
    // Nothing was struck, so every counted object that was released escaped,
    // but for the last late one of each stage (0: 43, 1: 56, 2: 62): still
    // under way when phase 2 begins, it waits for its first tick again.
    const int released[3] = {43, 56, 62};
    EXPECT_EQ(escaped, released[s]) << "stage " << s;
    EXPECT_EQ(g_Score, 0);
  }
}

// What the bot pressed in a clearing run of stage 0: {play frame, key, hold}.
const ScriptEvent kStage0Clear[] = {
#include "play_stage0_script.inc"
};

TEST(Stage, RecordedScriptClearsStage0AndReachesTheResultScreen) {
  size_t next = 0;
  int clearAt = -1, leftAt = -1;
  int score = 0, escaped = 0;
  float gauge = 0;
  RunPlay(0, [&](int f) {
    while (next < std::size(kStage0Clear) && kStage0Clear[next].frame == f) playtest::ApplyEvent(kStage0Clear[next++]);
    if (clearAt < 0 && g_Phase >= 2) {
      clearAt = f;
      gauge = g_GaugeTop;
    }
    if (g_FrameNo == 18) {
      leftAt = f;
      score = g_Score;
      escaped = g_EscapedCount;
      return false;
    }
    return f < 14000;
  });
  EXPECT_EQ(next, std::size(kStage0Clear)) << "the whole script was played";
  EXPECT_EQ(clearAt, 12099);
  EXPECT_GE(gauge, 425.0f);
  EXPECT_EQ(leftAt, clearAt + 98) << "after the 99-frame clear fade";
  // A plausible stage: most objects knocked down, a five-figure score.
  EXPECT_GT(score, 10000);
  EXPECT_LT(score, 1000000);
  EXPECT_LT(escaped, 10);
  EXPECT_EQ(score % 12, 0);
}

}  // namespace
