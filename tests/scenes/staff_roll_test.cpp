// The staff roll: its speed, its stop, and its exit on Button1 of the first
// device only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/music_log.h"
#include "platform/win32/dmusic.h"
#include "shell/shell.h"

extern float g_StaffScroll;
extern float g_StaffSpeed;

namespace {

using harness::MusicSince;
using Calls = std::vector<std::string>;

constexpr int kZ = 'Z';

harness::RunOptions Opts(bool render = false, int pads = 0) {
  harness::RunOptions o;
  o.startScene = 32;
  o.render = render;
  o.pads = pads;
  return o;
}

harness::RunResult RunScene(const harness::RunOptions& o, const harness::FrameHook& hook) {
  // WinMain runs once per process in the game; in a test binary it runs
  // many times, and the device count would grow with every start-up.
  g_InputDeviceCount = 0;
  for (auto& in : g_Input) in = InputState{};
  plat::dmusic::ClearPlayLog();
  return harness::RunGame(o, hook, 200000);
}

TEST(StaffRoll, RisesHalfAPixelPerFrameAndStopsAt2060) {
  std::vector<float> scroll;
  auto result = RunScene(Opts(), [&](int frame) {
    scroll.push_back(g_StaffScroll);
    return frame < 4300;
  });
  EXPECT_TRUE(result.messageBoxes.empty());
  ASSERT_GT(scroll.size(), 4200u);
  for (int n = 0; n < 4120; ++n) ASSERT_EQ(scroll[n], 0.5f * (n + 1)) << "frame " << n;
  EXPECT_EQ(scroll[4119], 2060.0f);
  for (size_t n = 4120; n < scroll.size(); ++n) ASSERT_EQ(scroll[n], 2060.0f) << "frame " << n;
  EXPECT_EQ(g_StaffSpeed, 0.0f);
  EXPECT_EQ(g_FrameNo, 33);  // it stays until a press
  // The last frame drew the lower strip: the picture's rows 1535 to 2015
  // fill the screen.
  EXPECT_EQ(g_ScreenQuad.v[0].y, 1575.0f - 2060.0f);
  EXPECT_EQ(g_ScreenQuad.v[2].y, 2625.0f - 2060.0f);
  EXPECT_EQ(g_ScreenQuad.v[0].v, 0.5f);
  EXPECT_EQ(g_ScreenQuad.v[2].v, 1.0f);
}

TEST(StaffRoll, TheCreditsComeIntoViewAtFrame92) {
  // The upper strip's top edge is 525 - scroll, drawn with the scroll
  // before the frame's step.
  std::vector<float> topEdge;
  RunScene(Opts(), [&](int frame) {
    topEdge.push_back(525.0f - (g_StaffScroll - g_StaffSpeed));
    return frame < 100;
  });
  EXPECT_GE(topEdge[90], 480.0f);  // frame 91: still below the screen
  EXPECT_LT(topEdge[91], 480.0f);  // frame 92: its first row shows
}

TEST(StaffRoll, Button1OfTheFirstDeviceLeavesForTheSecondLogo) {
  int leftAfter = -1, next = -1;
  Calls musicUntilLeft, musicOfNextFrame;
  RunScene(Opts(), [&](int frame) {
    if (frame == 49) harness::TapKey(kZ, 16, 8);
    if (leftAfter >= 0) {
      musicOfNextFrame = MusicSince(musicUntilLeft.size());
      return false;
    }
    if (g_FrameNo != 33) {
      leftAfter = frame;
      next = g_FrameNo;
      musicUntilLeft = MusicSince(0);
    }
    return frame < 200;
  });
  // Playback stops on entry; the roll's music plays on until the second
  // logo's jingle replaces it.
  EXPECT_EQ(musicUntilLeft, (Calls{"stop", "play 01.mid"}));
  EXPECT_EQ(musicOfNextFrame, Calls{"play logo02.wav"});
  EXPECT_EQ(leftAfter, 50);  // before the end position: any time
  EXPECT_EQ(next, 10);
  EXPECT_EQ(g_Input[0].Button1, 0);
}

TEST(StaffRoll, Button1OfAnotherDeviceDoesNothingHereButSkipsTheSecondLogo) {
  std::vector<int> scenes;
  int padButton = -1;
  RunScene(Opts(false, 1), [&](int frame) {
    if (frame == 9) plat::headless::PadButtonAt(plat::headless::Clock() + 8, 0, 0, true);
    if (frame == 30) padButton = g_Input[1].Button1;
    if (frame == 60) harness::TapKey(kZ, 16, 8);
    if (scenes.empty() || scenes.back() != g_FrameNo) scenes.push_back(g_FrameNo);
    return frame < 70;
  });
  ASSERT_GE(g_InputDeviceCount, 2);
  EXPECT_EQ(padButton, 0x80);  // held on the pad, left alone by the roll
  // The roll stays until the keyboard's press; the pad's held button then
  // skips the second logo in its first frame.
  EXPECT_EQ(scenes, (std::vector<int>{33, 10, 22, 23}));
}

TEST(StaffRoll, Screenshots) {
  RunScene(Opts(true), [&](int frame) {
    if (frame == 0) {
      // Still black: the credits start below the screen.
      EXPECT_EQ(harness::Pixel(320, 240), 0xFF000000u);
      EXPECT_EQ(harness::Pixel(10, 470), 0xFF000000u);
    }
    if (frame == 800 || frame == 1600 || frame == 2400 || frame == 3200 || frame == 4130) {
      SCOPED_TRACE(frame);
      // The quad as the lower strip left it: 1050 rows from 1575 - scroll,
      // the lower half of the picture; the scroll stops at 2060.
      const float scroll = std::min(0.5f * static_cast<float>(frame), 2060.0f);
      EXPECT_EQ(g_ScreenQuad.v[0].y, 1575.0f - scroll);
      EXPECT_EQ(g_ScreenQuad.v[2].y, 2625.0f - scroll);
      EXPECT_EQ(g_ScreenQuad.v[0].v, 0.5f);
      EXPECT_EQ(g_ScreenQuad.v[2].v, 1.0f);
      // Above the picture's top edge, 525 - scroll, the screen stays black.
      if (525.0f - scroll > 0) {
        EXPECT_EQ(harness::InkBox(harness::NotBlack, {0, 0, 640, static_cast<int>(525.0f - scroll)}), harness::Box{});
      }
    }
    if (frame == 800) harness::SaveScreen("staff_roll_400");
    if (frame == 1600) harness::SaveScreen("staff_roll_800");
    if (frame == 2400) harness::SaveScreen("staff_roll_1200");
    if (frame == 3200) harness::SaveScreen("staff_roll_1600");
    if (frame == 4130) harness::SaveScreen("staff_roll_end");
    return frame < 4130;
  });
}

}  // namespace
