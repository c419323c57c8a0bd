// The title menu through the real frame loop: the cursor's 300 ms step, the
// delays before "PLAY" and "PROLOGUE" change the scene, "EXIT", and the
// pointer's animation.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/music_log.h"
#include "platform/win32/dmusic.h"
#include "shell/shell.h"

extern int g_TitleCursor;
extern float g_TitlePointerY;
extern DWORD g_TitleLastMove;
extern DWORD g_TitleNow;
extern int g_TitlePlayDelay;
extern int g_TitlePrologueDelay;
extern int g_TitleEnterCount;

namespace {

using harness::MusicSince;
using Calls = std::vector<std::string>;

constexpr int kZ = 'Z';

harness::RunOptions Opts(bool render = false) {
  harness::RunOptions o;
  o.startScene = 0;
  o.render = render;
  return o;
}

harness::RunResult RunScene(const harness::RunOptions& o, const harness::FrameHook& hook,
                            std::uint32_t maxMillis = 120000) {
  // WinMain runs once per process in the game; in a test binary it runs
  // many times, and the device count would grow with every start-up.
  g_InputDeviceCount = 0;
  for (auto& in : g_Input) in = InputState{};
  plat::dmusic::ClearPlayLog();
  return harness::RunGame(o, hook, maxMillis);
}

// A press that exactly the next frame sees, released before the one after.
void TapForOneFrame(int vk) { harness::TapKey(vk, 16, 8); }

TEST(Title, HeldDownStepsTheCursorOncePer300Ms) {
  struct Step {
    int frame;
    DWORD now;
    int cursor;
  };
  std::vector<Step> steps;
  std::vector<DWORD> now;
  std::vector<Calls> music;
  std::size_t logSeen = 0;
  int cursor = 0;
  RunScene(Opts(), [&](int frame) {
    now.push_back(g_Now);
    music.push_back(MusicSince(logSeen));
    logSeen = plat::dmusic::PlayLog().size();
    if (frame == 5) harness::PressKey(VK_DOWN);
    if (g_TitleCursor != cursor) {
      cursor = g_TitleCursor;
      steps.push_back({frame, g_Now, cursor});
    }
    return frame < 80;
  });
  ASSERT_EQ(steps.size(), 2u);   // Down on "EXIT" does nothing
  EXPECT_EQ(steps[0].frame, 6);  // the first frame that sees the key
  EXPECT_EQ(steps[0].cursor, 1);
  EXPECT_EQ(steps[1].cursor, 2);
  // The second step comes in the first frame at least 300 ms after the first.
  EXPECT_GE(steps[1].now - steps[0].now, 300u);
  EXPECT_LT(now[steps[1].frame - 1] - steps[0].now, 300u);
  EXPECT_EQ(g_TitlePointerY, 110.0f);
  EXPECT_EQ(g_TitleLastMove, steps[1].now);
  // The title music in the first frame, the cursor effect at each step only.
  EXPECT_EQ(music[0], Calls{"play 02.mid"});
  for (size_t n = 1; n < music.size(); ++n) {
    const bool step = static_cast<int>(n) == steps[0].frame || static_cast<int>(n) == steps[1].frame;
    EXPECT_EQ(music[n], step ? Calls{"effect cursor.wav"} : Calls{}) << "frame " << n;
  }
}

TEST(Title, UpOnTheFirstItemDoesNothing) {
  RunScene(Opts(), [&](int frame) {
    if (frame == 2) harness::PressKey(VK_UP);
    return frame < 40;
  });
  EXPECT_EQ(g_TitleCursor, 0);
  EXPECT_EQ(g_TitlePointerY, 30.0f);
  EXPECT_EQ(g_TitleLastMove, 0u);
}

TEST(Title, UpAndDownTogetherMoveUpExceptOnTheFirstItem) {
  std::vector<int> cursors;
  RunScene(Opts(), [&](int frame) {
    if (frame == 2) {
      harness::PressKey(VK_UP);
      harness::PressKey(VK_DOWN);
    }
    if (cursors.empty() || cursors.back() != g_TitleCursor) cursors.push_back(g_TitleCursor);
    return frame < 100;
  });
  // Down from "PROLOGUE", then up and down in turn.
  ASSERT_GE(cursors.size(), 4u);
  EXPECT_EQ(cursors[0], 0);
  EXPECT_EQ(cursors[1], 1);
  EXPECT_EQ(cursors[2], 0);
  EXPECT_EQ(cursors[3], 1);
}

struct DelayCase {
  const char* name;
  int downs;  // cursor steps before the confirmation
  bool held;  // Button1 held from the press on
  int expectedScene;
  int framesAfterPress;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class TitleDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(TitleDelay, ConfirmationChangesTheSceneAfterItsDelay) {
  const DelayCase& c = GetParam();
  constexpr int kPressFrame = 50;
  int pressSeen = -1, changedAfter = -1, next = -1;
  std::size_t logAtChange = 0;
  g_Stage = 2;
  bool downHeld = false;
  RunScene(Opts(), [&](int frame) {
    if (c.downs > 0 && frame == 2) {
      harness::PressKey(VK_DOWN);
      downHeld = true;
    }
    if (downHeld && g_TitleCursor == c.downs) {
      harness::ReleaseKey(VK_DOWN);
      downHeld = false;
    }
    if (frame == kPressFrame - 1) {
      if (c.held)
        harness::PressKey(kZ);
      else
        TapForOneFrame(kZ);
    }
    if (pressSeen < 0 && (g_TitlePlayDelay > 0 || g_TitlePrologueDelay > 0)) pressSeen = frame;
    if (g_FrameNo != 1) {
      changedAfter = frame;
      next = g_FrameNo;
      logAtChange = plat::dmusic::PlayLog().size();
      return false;
    }
    return frame < 400;
  });
  // The enter effect sounds once, and the title music plays on into the next scene.
  const Calls music = MusicSince(0);
  ASSERT_GE(music.size(), logAtChange);
  const Calls untilChange(music.begin(), music.begin() + static_cast<long>(logAtChange));
  Calls expected{"play 02.mid"};
  if (c.downs > 0) expected.push_back("effect cursor.wav");
  expected.push_back("effect enter.wav");
  EXPECT_EQ(untilChange, expected);
  EXPECT_EQ(pressSeen, kPressFrame);
  EXPECT_EQ(next, c.expectedScene);
  EXPECT_EQ(changedAfter - pressSeen, c.framesAfterPress);
  if (c.expectedScene == 24) {
    EXPECT_EQ(g_Stage, 0);
  }
  EXPECT_EQ(g_TitleEnterCount, c.held ? c.framesAfterPress + 1 : 1);
}

INSTANTIATE_TEST_SUITE_P(Items, TitleDelay,
                         ::testing::Values(DelayCase{"PlayTapped", 1, false, 24, 71},
                                           DelayCase{"PlayHeld", 1, true, 24, 36},
                                           DelayCase{"PrologueTapped", 0, false, 22, 71},
                                           DelayCase{"PrologueHeld", 0, true, 22, 36}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Title, TheFirstConfirmedDelayWins) {
  int next = -1, changedAfter = -1;
  RunScene(Opts(), [&](int frame) {
    if (frame == 9) TapForOneFrame(kZ);  // "PROLOGUE" in frame 10
    if (frame == 12) TapForOneFrame(VK_DOWN);
    if (frame == 19) TapForOneFrame(kZ);  // "PLAY" in frame 20
    if (g_FrameNo != 1) {
      next = g_FrameNo;
      changedAfter = frame;
      return false;
    }
    return frame < 400;
  });
  EXPECT_EQ(next, 22);
  EXPECT_EQ(changedAfter, 10 + 71);
  EXPECT_GT(g_TitlePlayDelay, 60);
}

TEST(Title, ExitStopsPlaybackAndClosesTheGame) {
  bool confirmed = false;
  std::size_t logAtConfirm = 0;
  auto result = RunScene(Opts(), [&](int frame) {
    if (frame == 2) harness::PressKey(VK_DOWN);
    if (g_TitleCursor == 2 && !confirmed) {
      logAtConfirm = plat::dmusic::PlayLog().size();
      harness::ReleaseKey(VK_DOWN);
      harness::TapKey(kZ);
      confirmed = true;
    }
    return frame < 1000;
  });
  EXPECT_TRUE(confirmed);
  EXPECT_FALSE(result.timedOut);
  EXPECT_LT(result.frames, 100);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.messageBoxes.empty());
  EXPECT_FALSE(plat::headless::WindowOpen());
  // The first confirmation starts the enter effect and stops it at once with
  // the music; the last stop is the shutdown's.
  EXPECT_EQ(MusicSince(logAtConfirm), (Calls{"effect enter.wav", "stop", "stop"}));
}

TEST(Title, PointerAlternatesItsTwoCellsEvery200Ms) {
  std::vector<float> u;
  std::vector<DWORD> now;
  RunScene(Opts(), [&](int frame) {
    u.push_back(g_StaticQuads[0].v[0].u);
    now.push_back(g_TitleNow);
    return frame < 100;
  });
  DWORD lastChange = 0;
  int changes = 0;
  for (size_t i = 1; i < u.size(); ++i) {
    if (u[i] != u[i - 1]) {
      ++changes;
      if (lastChange != 0) {
        EXPECT_GE(now[i] - lastChange, 200u);
      }
      lastChange = now[i];
      EXPECT_TRUE(u[i] == 0.0f || u[i] == 0.0625f) << u[i];
    } else if (lastChange != 0) {
      EXPECT_LT(now[i] - lastChange, 200u) << "frame " << i;
    }
  }
  EXPECT_GE(changes, 6);
  EXPECT_EQ(g_StaticQuads[0].v[1].u - g_StaticQuads[0].v[0].u, 0.0625f);
  EXPECT_EQ(g_StaticQuads[0].v[0].v, 0.9375f);
  EXPECT_EQ(g_StaticQuads[0].v[2].v, 1.0f);
}

TEST(Title, PointerStandsBesideTheSelectedLabel) {
  std::vector<float> pointerTop;
  RunScene(Opts(true), [&](int frame) {
    if (frame == 3) harness::SaveScreen("title_prologue");
    if (frame == 5) harness::TapKey(VK_DOWN, 40);
    if (frame == 40) harness::SaveScreen("title_play");
    if (frame == 3 || frame == 40) pointerTop.push_back(g_StaticQuads[0].v[0].y);
    return frame < 40;
  });
  ASSERT_EQ(pointerTop.size(), 2u);
  EXPECT_EQ(pointerTop[0], 275.0f - 16.0f);
  EXPECT_EQ(pointerTop[1], 315.0f - 16.0f);
  EXPECT_EQ(g_StaticQuads[0].v[0].x, 234.0f);
  EXPECT_EQ(g_StaticQuads[0].v[2].x, 266.0f);
}

TEST(Title, LabelsAreDrawnInBlack) {
  int dark[3] = {0, 0, 0};
  RunScene(Opts(true), [&](int frame) {
    if (frame == 3) {
      const int tops[3] = {260, 300, 340};
      for (int l = 0; l < 3; ++l)
        for (int y = tops[l]; y < tops[l] + 35; ++y)
          for (int x = 290; x < 370; ++x) {
            const std::uint32_t p = harness::Pixel(x, y);
            if (((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40) ++dark[l];
          }
    }
    return frame < 3;
  });
  for (int l = 0; l < 3; ++l) EXPECT_GT(dark[l], 20) << "label " << l;
}

}  // namespace
