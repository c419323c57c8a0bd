// The stage-clear screen through the real frame loop: its red first frame,
// the picture it draws with the quad as it finds it, and Start to the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "shell/shell.h"
#include "support/game_harness.h"

namespace {

namespace headless = plat::headless;

harness::RunOptions Opts(int scene, int pads = 0) {
  harness::RunOptions o;
  o.startScene = scene;
  o.pads = pads;
  return o;
}

int Count(const std::vector<std::string>& notes, const std::string& note) {
  int n = 0;
  for (const auto& s : notes) n += s == note;
  return n;
}

// The pause screen sets the sprite states and then ignores Return, so the
// clear screen is entered from it with alpha blending on.
TEST(Clear, TransparentQuadShowsRedInTheFirstFrameAndWhiteAfter) {
  std::vector<std::uint32_t> centre;
  auto r = harness::RunGame(Opts(20), [&](int frame) {
    if (frame == 1) {
      SetQuadColor(g_ScreenQuad, 0x00FFFFFF);  // as a finished fade-out leaves it
      g_FrameNo = 8;
    }
    if (frame >= 2) centre.push_back(harness::Pixel(320, 300));
    if (frame == 2) harness::SaveScreen("clear_first_frame");
    return frame < 4;
  });
  SetQuadColor(g_ScreenQuad, 0xFFFFFFFF);
  EXPECT_TRUE(r.messageBoxes.empty());
  ASSERT_EQ(centre.size(), 3u);
  EXPECT_EQ(centre[0], 0xFFFF0000u);
  EXPECT_EQ(centre[1], 0xFFFFFFFFu);
  EXPECT_EQ(centre[2], 0xFFFFFFFFu);
  EXPECT_EQ(Count(r.debugNotes, harness::Utf8("ClearInit通過\n")), 1);
}

TEST(Clear, ShowsThePictureAndThePromptUntilStart) {
  std::vector<int> scenes;
  std::uint32_t picture = 0, pictureLater = 0;
  auto r = harness::RunGame(Opts(20), [&](int frame) {
    if (frame == 1) g_FrameNo = 8;
    if (frame == 2) picture = harness::Pixel(320, 300);
    if (frame == 10) {
      pictureLater = harness::Pixel(320, 300);
      harness::SaveScreen("clear");
    }
    if (frame == 12) harness::TapKey(VK_RETURN, 16, 8);
    scenes.push_back(g_FrameNo);
    return frame < 15;
  });
  // The opaque picture covers the red and the white alike.
  EXPECT_NE(picture, 0xFFFF0000u);
  EXPECT_NE(picture, 0xFFFFFFFFu);
  EXPECT_EQ(picture, pictureLater);
  for (int f = 2; f <= 12; ++f) EXPECT_EQ(scenes[f], 9) << f;
  EXPECT_EQ(scenes[13], 0);
  EXPECT_EQ(scenes[14], 1);  // the title's init ran
  EXPECT_EQ(Count(r.debugNotes, harness::Utf8("Clear画面でEnterが押されました。\n")), 1);
}

TEST(Clear, TwoDevicesWithStartLeaveOnceAndNoteTwice) {
  std::vector<int> scenes;
  auto r = harness::RunGame(Opts(8, 1), [&](int frame) {
    if (frame == 5) {
      harness::TapKey(VK_RETURN, 16, 8);
      headless::PadButtonAt(headless::Clock() + 8, 0, 2, true);  // the pad's START
    }
    scenes.push_back(g_FrameNo);
    return frame < 8;
  });
  EXPECT_EQ(scenes[5], 9);
  EXPECT_EQ(scenes[6], 0);
  EXPECT_EQ(Count(r.debugNotes, harness::Utf8("Clear画面でEnterが押されました。\n")), 2);
}

}  // namespace
