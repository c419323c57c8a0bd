// The prologue through the real frame loop: the scroll, the strict start of
// the end fade, its end, and the skip to the title.
#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/music_log.h"
#include "platform/win32/dmusic.h"
#include "platform/engine/image.h"
#include "shell/shell.h"

extern float g_PrologueScroll;
extern int g_PrologueFade;

namespace {

using harness::MusicSince;
using Calls = std::vector<std::string>;

harness::RunOptions Opts(bool render = false) {
  harness::RunOptions o;
  o.startScene = 22;
  o.render = render;
  return o;
}

harness::RunResult RunScene(const harness::RunOptions& o, const harness::FrameHook& hook) {
  // WinMain runs once per process in the game; in a test binary it runs
  // many times, and the device count would grow with every start-up.
  g_InputDeviceCount = 0;
  for (auto& in : g_Input) in = InputState{};
  plat::dmusic::ClearPlayLog();
  return harness::RunGame(o, hook);
}

TEST(Prologue, ScrollsThenFadesAndEndsOnTheTitle) {
  std::vector<float> scroll;
  std::vector<int> fade;
  int fadeStart = -1, leftAfter = -1, next = -1;
  std::vector<Calls> music;
  std::size_t logSeen = 0;
  auto result = RunScene(Opts(), [&](int frame) {
    music.push_back(MusicSince(logSeen));
    logSeen = plat::dmusic::PlayLog().size();
    scroll.push_back(g_PrologueScroll);
    fade.push_back(g_PrologueFade);
    if (fadeStart < 0 && g_PrologueFade < 255) fadeStart = frame;
    if (g_FrameNo != 23) {
      leftAfter = frame;
      next = g_FrameNo;
      return false;
    }
    return true;
  });
  EXPECT_TRUE(result.messageBoxes.empty());
  ASSERT_GT(fadeStart, 0);
  // The fade starts in the first frame whose scroll is above 1450, not before.
  EXPECT_GT(scroll[fadeStart], 1450.0f);
  EXPECT_LE(scroll[fadeStart - 1], 1450.0f);
  EXPECT_NEAR(scroll[fadeStart], 1450.05f, 0.01f);
  EXPECT_EQ(fade[fadeStart], 252);
  // 0.4 per frame, in single precision.
  EXPECT_NEAR(scroll[0], 0.4f, 1e-6f);
  EXPECT_NEAR(scroll[999], 400.0f, 0.01f);
  // 84 fade steps of 3 later the title follows, with the picture's last rows
  // still on the screen.
  EXPECT_EQ(leftAfter, fadeStart + 84);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(fade[leftAfter], 0);
  EXPECT_NEAR(scroll[leftAfter], 1483.65f, 0.01f);
  EXPECT_NEAR(g_PrologueQuad.v[2].y, 16.35f, 0.01f);
  // The fade leaves the colours transparent; the title's init makes them white.
  EXPECT_EQ(g_ScreenQuad.v[0].diffuse >> 24, 0u);
  // The music plays from the first frame to the end of the fade.
  EXPECT_EQ(music[0], Calls{"play op01.mid"});
  for (int n = 1; n < leftAfter; ++n) ASSERT_TRUE(music[n].empty()) << "frame " << n;
  EXPECT_EQ(music[leftAfter], Calls{"stop"});
}

TEST(Prologue, AScrollOfExactly1450DoesNotStartTheFade) {
  // The scroll this frame will add 0.4 to so that it becomes 1450 exactly.
  float before = 1449.5f;
  while (before + 0.4f != 1450.0f) before = std::nextafter(before, 1451.0f);
  std::vector<float> scroll;
  std::vector<int> fade;
  RunScene(Opts(), [&](int frame) {
    if (frame == 5) g_PrologueScroll = before;
    if (frame > 5) {
      scroll.push_back(g_PrologueScroll);
      fade.push_back(g_PrologueFade);
    }
    return frame < 7;
  });
  ASSERT_EQ(scroll.size(), 2u);
  EXPECT_EQ(scroll[0], 1450.0f);
  EXPECT_EQ(fade[0], 255);
  EXPECT_GT(scroll[1], 1450.0f);
  EXPECT_EQ(fade[1], 252);
}

struct SkipCase {
  const char* name;
  int pressFrame;
};
// Printed by name in the test list, not as bytes.
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class PrologueSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(PrologueSkip, Button1GoesToTheTitleAtOnceWithWhiteColours) {
  const SkipCase& c = GetParam();
  int leftAfter = -1, next = -1;
  std::size_t logBefore = 0;
  Calls lastFrameMusic;
  RunScene(Opts(), [&](int frame) {
    if (frame == c.pressFrame - 1) harness::TapKey('Z', 16, 8);
    lastFrameMusic = MusicSince(logBefore);
    logBefore = plat::dmusic::PlayLog().size();
    if (g_FrameNo != 23) {
      leftAfter = frame;
      next = g_FrameNo;
      return false;
    }
    return true;
  });
  EXPECT_EQ(leftAfter, c.pressFrame);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(g_ScreenQuad.v[0].diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(lastFrameMusic, Calls{"stop"});
}

INSTANTIATE_TEST_SUITE_P(Presses, PrologueSkip,
                         ::testing::Values(SkipCase{"Early", 30}, SkipCase{"DuringTheEndFade", 3650}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Prologue, ASecondVisitStartsFromTheBeginning) {
  float firstScrollOfSecondVisit = -1;
  int fadeOfSecondVisit = -1;
  RunScene(Opts(), [&](int frame) {
    if (frame == 100) g_FrameNo = 22;  // as the title's "PROLOGUE" does
    if (frame == 101) {
      firstScrollOfSecondVisit = g_PrologueScroll;
      fadeOfSecondVisit = g_PrologueFade;
      return false;
    }
    return true;
  });
  EXPECT_NEAR(firstScrollOfSecondVisit, 0.4f, 1e-6f);
  EXPECT_EQ(fadeOfSecondVisit, 255);
}

// Where the visible part of op.png (not the green key, not black) lies in the
// picture, as fractions of its width and height.
struct Extent {
  float left = 1, top = 1, right = 0, bottom = 0;
};
Extent PictureInk() {
  int w = 0, h = 0;
  bool alpha = false;
  std::vector<std::uint32_t> px;
  Extent e;
  if (!plat::image::DecodePngFile(harness::DataDir() + "/img/char/op.png", w, h, px, alpha)) return e;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
      if (p == 0x00FF00 || p == 0 || (px[static_cast<std::size_t>(y) * w + x] >> 24) == 0) continue;
      e.left = std::min(e.left, static_cast<float>(x) / w);
      e.right = std::max(e.right, static_cast<float>(x + 1) / w);
      e.top = std::min(e.top, static_cast<float>(y) / h);
      e.bottom = std::max(e.bottom, static_cast<float>(y + 1) / h);
    }
  return e;
}

TEST(Prologue, Screenshots) {
  std::vector<harness::Box> ink;
  std::vector<float> scroll;
  RunScene(Opts(true), [&](int frame) {
    if (frame == 0 || frame == 1000 || frame == 3000) {
      ink.push_back(harness::InkBox(harness::NotBlack));
      scroll.push_back(g_PrologueScroll);
    }
    if (frame == 0) harness::SaveScreen("prologue_start");
    if (frame == 1000) harness::SaveScreen("prologue_scroll_400");
    if (frame == 2000) harness::SaveScreen("prologue_scroll_800");
    if (frame == 3000) harness::SaveScreen("prologue_scroll_1200");
    if (frame == 3660) harness::SaveScreen("prologue_end_fade");
    return frame < 3660;
  });
  // Over the black layer only the picture shows, x 20 to 620 and from
  // y 500 - scroll for 1000 rows: below the screen at first, its top edge
  // at about 99.6 after 1001 frames, its bottom edge at about 299.6 after 3001.
  ASSERT_EQ(ink.size(), 3u);
  EXPECT_EQ(ink[0], harness::Box{}) << ink[0];
  EXPECT_TRUE(harness::Within(ink[1], {20, 99, 620, 480})) << ink[1];
  EXPECT_TRUE(harness::Within(ink[2], {20, 0, 620, 300})) << ink[2];
  EXPECT_GT(ink[2].bottom, 280) << ink[2];
  // The picture's own ink lands where a 600 x 1000 picture from
  // (20, 500 - scroll) puts it, within a pixel or two of filtering.
  const Extent e = PictureInk();
  const auto at = [](float v) { return static_cast<int>(std::lround(v)); };
  EXPECT_NEAR(ink[1].left, at(20 + 600 * e.left), 2) << ink[1];
  EXPECT_NEAR(ink[1].right, at(20 + 600 * e.right), 2) << ink[1];
  EXPECT_NEAR(ink[2].bottom, at(500 - scroll[2] + 1000 * e.bottom), 2) << ink[2];
}

}  // namespace
