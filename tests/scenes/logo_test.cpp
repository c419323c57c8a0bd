// The two logo screens, driven through the real frame loop: the 170-frame
// fade, the skip on Button1 and where each screen leads.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/music_log.h"
#include "platform/win32/dmusic.h"
#include "shell/shell.h"

extern int g_FirstLogoAlpha;
extern int g_SecondLogoAlpha;

namespace {

using harness::MusicSince;
using Calls = std::vector<std::string>;

harness::RunOptions Opts(int startScene = 14, bool render = true) {
  harness::RunOptions o;
  o.startScene = startScene;
  o.render = render;
  return o;
}

// The input records are game globals and outlive a run; a Button1 left set
// by an earlier test would skip the logo at once.
harness::RunResult RunScene(const harness::RunOptions& o, const harness::FrameHook& hook) {
  // WinMain runs once per process in the game; in a test binary it runs
  // many times, and the device count would grow with every start-up.
  g_InputDeviceCount = 0;
  for (auto& in : g_Input) in = InputState{};
  plat::dmusic::ClearPlayLog();
  return harness::RunGame(o, hook);
}

struct LogoCase {
  const char* name;
  int initScene;
  int runScene;
  int fadeEndScene;
  int* alpha;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const LogoCase& c, std::ostream* os) { *os << c.name; }

class LogoFade : public ::testing::TestWithParam<LogoCase> {};

// Every frame's fade level, the scene it left, and the colour it drew with.
TEST_P(LogoFade, FadesInAndOutOver170FramesWithOneFrameAtFullAlpha) {
  const LogoCase& c = GetParam();
  std::vector<int> level;       // fade level after each frame of the screen
  std::vector<int> drawnAlpha;  // alpha of g_ScreenQuad while the screen lasts
  int nextScene = -1;
  std::vector<Calls> music;  // per frame
  std::size_t logSeen = 0;
  auto result = RunScene(Opts(c.initScene, false), [&](int) {
    music.push_back(MusicSince(logSeen));
    logSeen = plat::dmusic::PlayLog().size();
    if (g_FrameNo != c.runScene) {
      nextScene = g_FrameNo;
      level.push_back(*c.alpha);
      return false;
    }
    level.push_back(*c.alpha);
    drawnAlpha.push_back(static_cast<int>(g_ScreenQuad.v[0].diffuse >> 24));
    return true;
  });
  EXPECT_TRUE(result.messageBoxes.empty());
  ASSERT_EQ(level.size(), 170u);
  EXPECT_EQ(nextScene, c.fadeEndScene);
  // The colour of frame n is the level before frame n's step: 0, 3, ..., 255, ..., 3.
  for (int n = 0; n < 169; ++n) {
    const int expectedLevel = n < 85 ? 3 * (n + 1) : 255 - 3 * (n - 84);
    EXPECT_EQ(level[n], expectedLevel) << "frame " << n;
    const int expectedDrawn = n < 85 ? 3 * n : 255 - 3 * (n - 85);
    EXPECT_EQ(drawnAlpha[n], expectedDrawn) << "frame " << n;
  }
  EXPECT_EQ(level[169], 0);
  int framesAtFull = 0;
  for (int a : drawnAlpha) framesAtFull += a == 255;
  EXPECT_EQ(framesAtFull, 1);
  // Leaving sets the quad back to opaque white for the next scene.
  EXPECT_EQ(g_ScreenQuad.v[0].diffuse, 0xFFFFFFFFu);
  // The jingle starts in the first frame and everything stops in the last.
  ASSERT_EQ(music.size(), 170u);
  EXPECT_EQ(music[0], Calls{"play logo02.wav"});
  for (int n = 1; n < 169; ++n) EXPECT_TRUE(music[n].empty()) << "frame " << n;
  EXPECT_EQ(music[169], Calls{"stop"});
}

INSTANTIATE_TEST_SUITE_P(Logos, LogoFade,
                         ::testing::Values(LogoCase{"First", 14, 15, 10, &g_FirstLogoAlpha},
                                           LogoCase{"Second", 10, 11, 22, &g_SecondLogoAlpha}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Logo, FirstFrameShowsOnlyWhiteAndThePeakShowsThePicture) {
  std::uint32_t first = 0, peakCentre = 0, lateCentre = 0;
  harness::Box peakInk;
  RunScene(Opts(), [&](int frame) {
    if (frame == 0) {
      first = harness::Pixel(320, 240);
      harness::SaveScreen("logo_first_frame");
    }
    if (frame == 85) {
      peakCentre = harness::Pixel(320, 240);
      peakInk = harness::InkBox(harness::NotWhite);
      harness::SaveScreen("logo_first_peak");
    }
    if (frame == 150) lateCentre = harness::Pixel(320, 240);
    return frame < 85 + 170;
  });
  EXPECT_EQ(first, 0xFFFFFFFFu);
  EXPECT_NE(peakCentre, 0xFFFFFFFFu);
  EXPECT_NE(lateCentre, peakCentre);  // fading out again
  // The picture stands 300 x 200 in the middle of the screen.
  EXPECT_TRUE(harness::Within(peakInk, {170, 140, 470, 340})) << peakInk;
  EXPECT_GT(peakInk.right - peakInk.left, 150) << peakInk;
}

TEST(Logo, SecondLogoScreenshot) {
  harness::Box ink;
  RunScene(Opts(10), [&](int frame) {
    if (frame == 85) {
      ink = harness::InkBox(harness::NotWhite);
      harness::SaveScreen("logo_second_peak");
      return false;
    }
    return true;
  });
  // The picture stands 340 x 200 in the middle of the screen.
  EXPECT_TRUE(harness::Within(ink, {150, 140, 490, 340})) << ink;
  EXPECT_GT(ink.right - ink.left, 170) << ink;
}

TEST(Logo, FirstLogoLeadsThroughTheSecondToThePrologue) {
  std::vector<int> scenes;
  RunScene(Opts(14, false), [&](int) {
    if (scenes.empty() || scenes.back() != g_FrameNo) scenes.push_back(g_FrameNo);
    return g_FrameNo != 23;
  });
  EXPECT_EQ(scenes, (std::vector<int>{15, 10, 11, 22, 23}));
}

// A press seen in frame `pressFrame` of the screen (0 is its first).
struct SkipCase {
  const char* name;
  int startScene;
  int pressFrame;
  int expectedNext;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class LogoSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(LogoSkip, Button1LeadsToThePrologue) {
  const SkipCase& c = GetParam();
  int leftAfter = -1, next = -1;
  std::size_t logBefore = 0;
  Calls lastFrameMusic;
  RunScene(Opts(c.startScene, false), [&](int frame) {
    // The press is delivered between this frame and the next one.
    if (frame == c.pressFrame - 1) harness::TapKey('Z', 16, 8);
    lastFrameMusic = MusicSince(logBefore);
    logBefore = plat::dmusic::PlayLog().size();
    if (g_FrameNo % 2 == 0) {
      leftAfter = frame;
      next = g_FrameNo;
      return false;
    }
    return true;
  });
  EXPECT_EQ(leftAfter, c.pressFrame);
  EXPECT_EQ(next, c.expectedNext);
  // In the fade-end frame both exits stop the playback.
  EXPECT_EQ(lastFrameMusic, c.pressFrame == 169 ? (Calls{"stop", "stop"}) : Calls{"stop"});
  EXPECT_EQ(g_ScreenQuad.v[0].diffuse, 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Presses, LogoSkip,
                         ::testing::Values(SkipCase{"FirstEarly", 14, 10, 22}, SkipCase{"FirstAtPeak", 14, 85, 22},
                                           // the frame in which the fade ends: the skip wins over the second logo
                                           SkipCase{"FirstInTheFadeEndFrame", 14, 169, 22},
                                           SkipCase{"SecondEarly", 10, 3, 22},
                                           SkipCase{"SecondInTheFadeEndFrame", 10, 169, 22}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
