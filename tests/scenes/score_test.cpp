// The result screen: rank bounds per stage, the lines revealed press by
// press, the exit on the sixth press, and the endless diagonal tile field.
#include <gtest/gtest.h>

#include <ostream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/music_log.h"
#include "platform/win32/dmusic.h"
#include "shell/shell.h"

extern float g_ScoreTileX[4];
extern float g_ScoreTileY[4];
extern int g_ScorePresses;
extern char g_ScoreTextBuf[1024];
const char* ScoreRankLetter(int s, int stage);

namespace {

using harness::MusicSince;
using Calls = std::vector<std::string>;

constexpr int kZ = 'Z';

harness::RunOptions Opts(bool render = false) {
  harness::RunOptions o;
  o.startScene = 18;
  o.render = render;
  return o;
}

harness::RunResult RunScene(int stage, int score, int escaped, const harness::RunOptions& o,
                            const harness::FrameHook& hook) {
  // WinMain runs once per process in the game; in a test binary it runs
  // many times, and the device count would grow with every start-up.
  g_InputDeviceCount = 0;
  for (auto& in : g_Input) in = InputState{};
  plat::dmusic::ClearPlayLog();
  g_Stage = stage;
  g_Score = score;
  g_EscapedCount = escaped;
  return harness::RunGame(o, hook, 60000);
}

struct RankCase {
  int stage;
  int score;
  const char* letter;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const RankCase& c, std::ostream* os) { *os << "stage " << c.stage << " score " << c.score; }

class Rank : public ::testing::TestWithParam<RankCase> {};

TEST_P(Rank, BoundsBelongToTheLowerLetter) {
  const RankCase& c = GetParam();
  EXPECT_STREQ(ScoreRankLetter(c.score, c.stage), c.letter) << "stage " << c.stage << " score " << c.score;
}

std::vector<RankCase> RankCases() {
  const int bounds[3][6] = {{40000, 70000, 100000, 150000, 180000, 200000},
                            {90000, 120000, 140000, 170000, 200000, 230000},
                            {90000, 110000, 140000, 170000, 190000, 210000}};
  const char* letters[7] = {"F", "E", "D", "C", "B", "A", "S"};
  std::vector<RankCase> cases;
  for (int stage = 0; stage < 3; ++stage) {
    cases.push_back({stage, 0, "F"});
    cases.push_back({stage, -1, "F"});
    cases.push_back({stage, -2147483647, "F"});
    cases.push_back({stage, 2147483647, "S"});
    for (int b = 0; b < 6; ++b) {
      cases.push_back({stage, bounds[stage][b], letters[b]});
      cases.push_back({stage, bounds[stage][b] + 1, letters[b + 1]});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllStages, Rank, ::testing::ValuesIn(RankCases()), [](const auto& info) {
  const int s = info.param.score;
  return "Stage" + std::to_string(info.param.stage) + (s < 0 ? "ScoreMinus" : "Score") + std::to_string(std::abs(s));
});

TEST(Rank, StagesDifferInTheirTables) {
  EXPECT_STREQ(ScoreRankLetter(115000, 1), "E");
  EXPECT_STREQ(ScoreRankLetter(115000, 2), "D");
  EXPECT_EQ(ScoreRankLetter(115000, 3), nullptr);
  EXPECT_EQ(ScoreRankLetter(115000, -1), nullptr);
}

// What the screen formatted last in each frame after press k: the text of
// line k (the lines are drawn in order, each formatted just before it).
struct RevealCase {
  const char* name;
  int stage, score, escaped;
  const char* lines[4];
  int nextScene;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const RevealCase& c, std::ostream* os) { *os << c.name; }

class Reveal : public ::testing::TestWithParam<RevealCase> {};

TEST_P(Reveal, OneLinePerPressAndTheSixthLeaves) {
  const RevealCase& c = GetParam();
  std::vector<std::string> lastText;  // after each press
  std::vector<int> pressesAfterFrame;
  int leftAfter = -1, next = -1, sixthPressFrame = -1;
  std::size_t logAtLeave = 0;
  const IDirectMusicAudioPath8* firstExtraPath = nullptr;  // null again after shutdown
  const int pressFrames[6] = {20, 40, 60, 80, 100, 120};
  auto result = RunScene(c.stage, c.score, c.escaped, Opts(), [&](int frame) {
    for (int k = 0; k < 6; ++k)
      if (frame == pressFrames[k] - 1) harness::TapKey(kZ, 16, 8);
    pressesAfterFrame.push_back(g_ScorePresses);
    if (frame == 0) firstExtraPath = g_AudioPath[0];
    for (int k = 0; k < 6; ++k)
      if (frame == pressFrames[k]) {
        lastText.push_back(g_ScoreTextBuf);
        if (k == 5) sixthPressFrame = frame;
      }
    if (g_FrameNo != 19) {
      leftAfter = frame;
      next = g_FrameNo;
      logAtLeave = plat::dmusic::PlayLog().size();
      return false;
    }
    return frame < 300;
  });
  EXPECT_TRUE(result.messageBoxes.empty());
  ASSERT_EQ(lastText.size(), 6u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(lastText[k], c.lines[k]) << "press " << k + 1;
  // The fifth press reveals nothing new: the rank letter is still the last line.
  EXPECT_EQ(lastText[4], c.lines[3]);
  EXPECT_EQ(pressesAfterFrame[19], 0);
  EXPECT_EQ(pressesAfterFrame[20], 1);
  EXPECT_EQ(pressesAfterFrame[119], 5);
  EXPECT_EQ(leftAfter, sixthPressFrame);
  EXPECT_EQ(next, c.nextScene);
  EXPECT_EQ(g_StageTotal, CountedObjects[c.stage]);
  // The stage music stops on entry, the result music starts on the first
  // extra audio path and plays on when the screen is left.
  const auto& log = plat::dmusic::PlayLog();
  ASSERT_EQ(logAtLeave, 2u);
  const Calls music = MusicSince(0);
  EXPECT_EQ(Calls(music.begin(), music.begin() + 2), (Calls{"stop", "play 01.mid"}));
  EXPECT_NE(log[1].path.find("score"), std::string::npos) << log[1].path;
  ASSERT_NE(firstExtraPath, nullptr);
  EXPECT_EQ(log[1].audioPath, firstExtraPath);
  EXPECT_FALSE(log[1].defaultPath);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, Reveal,
    ::testing::Values(RevealCase{"Stage0TwoEscaped", 0, 152000, 2, {"45", "02", "00150000", "C"}, 26},
                      RevealCase{"Stage1NoneEscaped", 1, 230001, 0, {"57", "00", "00230001", "S"}, 28},
                      RevealCase{"Stage2Penalised", 2, 110500, 1, {"62", "01", "00109500", "E"}, 30},
                      // the penalty can take the score below zero: shown with its sign, rank F
                      RevealCase{"NegativeScore", 0, 3000, 5, {"42", "05", "-0002000", "F"}, 26}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Score, AHeldButtonCountsOnce) {
  std::vector<int> presses;
  RunScene(0, 0, 0, Opts(), [&](int frame) {
    if (frame == 0) presses.push_back(g_ScorePresses);
    if (frame == 9) harness::PressKey(kZ);
    if (frame == 40) presses.push_back(g_ScorePresses);
    return frame < 40;
  });
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0], 0);
  EXPECT_EQ(presses[1], 1);
}

// Tiles must tile the screen in every frame: sample a grid of points.
bool TilesCoverTheScreen() {
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 7) {
      bool covered = false;
      for (int i = 0; i < 4 && !covered; ++i)
        covered =
            x >= g_ScoreTileX[i] && x < g_ScoreTileX[i] + 640 && y >= g_ScoreTileY[i] && y < g_ScoreTileY[i] + 480;
      if (!covered) return false;
    }
  }
  return true;
}

TEST(Score, TilesWrapSeamlessly) {
  int gaps = 0, xWraps = 0, yWraps = 0;
  float prevX[4] = {}, prevY[4] = {};
  RunScene(0, 0, 0, Opts(), [&](int frame) {
    for (int i = 0; i < 4; ++i) {
      if (frame > 0 && g_ScoreTileX[i] > prevX[i]) {
        ++xWraps;
        // Put back against the right edge of the tile beside it.
        EXPECT_EQ(g_ScoreTileX[i], 639.0f);
        EXPECT_EQ(g_ScoreTileX[i ^ 1], -1.0f) << "frame " << frame;
      }
      if (frame > 0 && g_ScoreTileY[i] < prevY[i]) {
        ++yWraps;
        EXPECT_EQ(g_ScoreTileY[i], -479.0f);
        EXPECT_EQ(g_ScoreTileY[3 - i], 1.0f) << "frame " << frame;
      }
    }
    if (!TilesCoverTheScreen()) ++gaps;
    std::memcpy(prevX, g_ScoreTileX, sizeof prevX);
    std::memcpy(prevY, g_ScoreTileY, sizeof prevY);
    return frame < 2000;
  });
  EXPECT_EQ(gaps, 0);
  EXPECT_GE(xWraps, 4);
  EXPECT_GE(yWraps, 6);
}

TEST(Score, TileStepOnePixelLeftAndDownFromTheStart) {
  RunScene(0, 0, 0, Opts(), [&](int frame) { return frame < 0; });
  // One run frame: tile 2 and 3 left the bottom at once.
  EXPECT_EQ(g_ScoreTileX[0], -1.0f);
  EXPECT_EQ(g_ScoreTileY[0], 1.0f);
  EXPECT_EQ(g_ScoreTileX[1], 639.0f);
  EXPECT_EQ(g_ScoreTileY[2], -479.0f);
}

TEST(Score, ScreenshotsOfTheLinesAndTheRank) {
  std::vector<int> red;
  RunScene(0, 152000, 2, Opts(true), [&](int frame) {
    if (frame % 20 == 19 && frame < 100) harness::TapKey(kZ, 16, 8);
    if (frame % 20 == 0 && frame > 0) {
      int n = 0;
      for (int y = 325; y < 370; ++y)
        for (int x = 410; x < 460; ++x) {
          const std::uint32_t p = harness::Pixel(x, y);
          if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) ++n;
        }
      red.push_back(n);
      harness::SaveScreen("score_after_press_" + std::to_string(frame / 20));
    }
    return frame < 100;
  });
  ASSERT_EQ(red.size(), 5u);
  EXPECT_LT(red[2], 10);  // no letter before the fourth press
  EXPECT_GT(red[3], 30);  // the letter in red
  EXPECT_GT(red[4], 30);
}

}  // namespace
