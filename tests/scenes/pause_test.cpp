// The pause screen: its picture, Space to the title, and the cursor step
// that the run does not call (checked on its own).
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern int g_PauseCursor;
extern DWORD g_PauseLastMove;
extern float g_PausePointerY;
void PauseHandleInput();

namespace {

harness::RunOptions Opts() {
  harness::RunOptions o;
  o.startScene = 20;
  return o;
}

TEST(Pause, ShowsItsPictureUntilSpace) {
  std::vector<int> scenes;
  harness::Box whiteLeft;
  auto r = harness::RunGame(Opts(), [&](int frame) {
    if (frame == 1) {
      harness::SaveScreen("pause");
      whiteLeft = harness::InkBox([](std::uint32_t p) { return !harness::NotWhite(p); });
    }
    if (frame == 10) harness::TapKey(VK_SPACE, 16, 8);
    scenes.push_back(g_FrameNo);
    return frame < 13;
  });
  EXPECT_TRUE(r.messageBoxes.empty());
  // The picture covers the white clear from edge to edge.
  EXPECT_EQ(whiteLeft, harness::Box{}) << whiteLeft;
  for (int f = 0; f <= 10; ++f) EXPECT_EQ(scenes[f], 21) << f;
  EXPECT_EQ(scenes[11], 0);
  EXPECT_EQ(scenes[12], 1);
}

TEST(Pause, ArrowsAndStartDoNothingSinceTheCursorIsNotCalled) {
  std::vector<std::uint32_t> first, later;
  std::vector<int> scenes;
  harness::RunGame(Opts(), [&](int frame) {
    if (frame == 1) first = harness::Screen().argb;
    if (frame == 2) harness::PressKey(VK_DOWN);
    if (frame == 30) harness::TapKey(VK_RETURN, 16, 8);
    if (frame == 40) later = harness::Screen().argb;
    scenes.push_back(g_FrameNo);
    return frame < 40;
  });
  EXPECT_EQ(g_PauseCursor, 0);
  EXPECT_EQ(g_PausePointerY, 0.0f);
  EXPECT_EQ(g_PauseLastMove, 0u);
  for (int s : scenes) EXPECT_EQ(s, 21);
  // No pointer is drawn: the screen stays the picture alone.
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == later);
}

// The cursor step on its own: Up and Left move up, Down and Right down, one
// item per 300 ms for all devices together, and Start picks by the item.
TEST(Pause, CursorStep) {
  auto reset = [] {
    for (auto& in : g_Input) in = InputState{};
    g_InputDeviceCount = 2;
    g_PauseCursor = 0;
    g_PausePointerY = 0;
    g_PauseLastMove = 0;
    g_FrameNo = 21;
  };
  reset();
  g_Now = 1000;
  g_Input[0].Right = 1;
  g_Input[1].Down = 1;
  PauseHandleInput();
  EXPECT_EQ(g_PauseCursor, 1);  // the first device took the time for both
  EXPECT_EQ(g_PausePointerY, 40.0f);
  EXPECT_EQ(g_PauseLastMove, 1000u);
  g_Now = 1299;
  PauseHandleInput();
  EXPECT_EQ(g_PauseCursor, 1);
  g_Now = 1300;
  PauseHandleInput();
  EXPECT_EQ(g_PauseCursor, 2);
  EXPECT_EQ(g_PausePointerY, 80.0f);
  g_Now = 2000;
  PauseHandleInput();  // nowhere further down
  EXPECT_EQ(g_PauseCursor, 2);
  EXPECT_EQ(g_PauseLastMove, 1300u);
  g_Input[0] = InputState{};
  g_Input[1] = InputState{};
  g_Input[1].Left = 1;
  PauseHandleInput();
  EXPECT_EQ(g_PauseCursor, 1);
  EXPECT_EQ(g_PausePointerY, 40.0f);
  // Up and Down together: Up first.
  g_Input[1] = InputState{};
  g_Input[0].Up = 1;
  g_Input[0].Down = 1;
  g_Now = 2300;
  PauseHandleInput();
  EXPECT_EQ(g_PauseCursor, 0);

  struct Pick {
    int item;
    int scene;
  };
  for (Pick p : {Pick{0, 2}, Pick{1, 0}, Pick{2, 20}}) {
    reset();
    g_PauseCursor = p.item;
    g_Input[1].Start = 0x80;
    PauseHandleInput();
    EXPECT_EQ(g_FrameNo, p.scene) << p.item;
    EXPECT_EQ(g_Input[1].Start, 0x80);  // not cleared
  }
  for (auto& in : g_Input) in = InputState{};
  g_InputDeviceCount = 0;
}

TEST(Pause, RestartedItPutsTheCursorBack) {
  g_PauseCursor = 2;
  g_PausePointerY = 80;
  g_PauseLastMove = 5;
  harness::RunGame(Opts(), [&](int frame) { return frame < 1; });
  EXPECT_EQ(g_PauseCursor, 0);
  EXPECT_EQ(g_PausePointerY, 0.0f);
  EXPECT_EQ(g_PauseLastMove, 0u);
}

}  // namespace
