// The frame loop: pacing, the guard, the scene switch, presents and Escape.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/shell.h"
#include "support/game_harness.h"

namespace {

// Notes are compared whole, so the text looked for has to include the newline that ends it.
int CountNotes(const harness::RunResult& r, const std::string& note) {
  return static_cast<int>(std::count(r.debugNotes.begin(), r.debugNotes.end(), note));
}

TEST(FrameLoop, FramesRunEvery16MsAndEscapeEndsTheProgram) {
  std::vector<std::uint32_t> times;
  harness::RunOptions opt;
  opt.startScene = 4;  // no scene: nothing but the frame step itself
  auto r = harness::RunGame(opt, [&](int frame) {
    times.push_back(g_Now);
    if (frame == 20) harness::TapKey(VK_ESCAPE);
    // The limit of 100 matters only if Escape does not end the run; the check for fewer than 30
    // frames would then fail.
    return frame < 100;
  });
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  // Frames 0 to 20 make 21 entries, Escape being tapped in frame 20. This one is an ASSERT because
  // times[0] is read below.
  ASSERT_GE(times.size(), 21u);
  EXPECT_LT(times.size(), 30u) << "Escape closes the window within a frame or two";
  // The first frame runs at once, then one every 16 ms of the mark.
  EXPECT_EQ(times[0], opt.startMillis);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 16u) << "frame " << i;
  EXPECT_FALSE(plat::headless::WindowOpen());
  // The whole shutdown ran: every service is released and its global cleared.
  EXPECT_EQ(g_Device, nullptr);
  EXPECT_EQ(g_D3D, nullptr);
  EXPECT_EQ(g_Font, nullptr);
  EXPECT_EQ(g_Performance, nullptr);
  EXPECT_EQ(g_Loader, nullptr);
  EXPECT_EQ(g_DirectInput, nullptr);
  EXPECT_EQ(g_Graph, nullptr);
  EXPECT_FALSE(plat::headless::AudioOpen());
}

TEST(FrameLoop, AnEvenNumberRunsTheInitThenTheRunAndAnOddOneTheRunAlone) {
  struct Case {
    int scene;
    int counterAfterFirstFrame;  // the init sets it to 0, every run adds 1
  } cases[] = {{14, 1}, {15, 1001}};
  for (const auto& c : cases) {
    harness::RunOptions opt;
    opt.startScene = c.scene;
    // The start value tells the two paths apart: scene 14 zeroes it and adds 1, giving 1, while
    // scene 15 only adds 1, giving 1001.
    g_BgmCounter = 1000;
    // Stays -1 if the callback is never reached, a value neither case expects.
    int counter = -1;
    harness::RunGame(opt, [&](int frame) {
      if (frame == 0) counter = g_BgmCounter;
      return false;
    });
    EXPECT_EQ(counter, c.counterAfterFirstFrame) << "scene " << c.scene;
  }
}

TEST(FrameLoop, NumbersWithoutASceneWriteTheNoteEveryFrameAndStillPresent) {
  for (int number : {4, 5, 6, 7, 36, 200, 255}) {
    harness::RunOptions opt;
    opt.startScene = number;
    auto r = harness::RunGame(opt, [](int frame) { return frame < 4; });
    // One note per frame is expected: the callback turns false at frame 4, so frames 0 to 4 make
    // five notes and five presents.
    EXPECT_EQ(CountNotes(r, harness::Utf8("g_FrameNoの値が例外です。\n")), r.frames) << number;
    EXPECT_EQ(plat::headless::PresentCount(), static_cast<std::uint64_t>(r.frames)) << number;
    // Cleared to white before the scene step.
    EXPECT_EQ(harness::Pixel(320, 240), 0xFFFFFFFFu) << number;
  }
}

TEST(FrameLoop, NoPresentSkipsPresentingWithoutStoppingFrames) {
  harness::RunOptions opt;
  opt.startScene = 4;
  int presentsWhileHidden = -1;
  auto r = harness::RunGame(opt, [&](int frame) {
    if (frame == 2) {
      // The callback runs after its frame's present, so the flag set in frame 2 takes effect from
      // frame 3.
      g_NoPresent = 1;
      presentsWhileHidden = g_PresentCount;
    }
    if (frame == 12) {
      EXPECT_EQ(g_PresentCount, presentsWhileHidden);
      g_NoPresent = 0;
    }
    return frame < 15;
  });
  EXPECT_EQ(r.frames, 16);
  // Frames 3 to 12 go unpresented, which is ten of the sixteen; frames 0 to 2 and 13 to 15 make
  // the remaining six.
  EXPECT_EQ(g_PresentCount, 16 - 10);
}

TEST(FrameLoop, AFailedPresentResetsTheDeviceInTheSameFrame) {
  harness::RunOptions opt;
  opt.startScene = 4;
  auto r = harness::RunGame(opt, [&](int frame) {
    if (frame == 3) plat::headless::FailPresents(2);
    return frame < 10;
  });
  EXPECT_EQ(CountNotes(r, harness::Utf8("フリップ　OK\n")), 2);
  // Frames 0 to 10 make eleven attempts, and g_PresentCount includes the two that fail. The
  // platform's own count holds only the nine that succeed.
  EXPECT_EQ(g_PresentCount, 11);
  EXPECT_EQ(plat::headless::PresentCount(), 9u);
}

TEST(FrameLoop, CallsWithin15MsOfTheLastFrameAreTurnedAway) {
  g_LastFrameTime = 5000;
  g_FrameNo = 4;
  // The clock stands 10 ms after the last frame, inside the 15 ms the guard turns away.
  plat::headless::Reset(5010);
  // The guard alone, without a window: the call returns before touching anything.
  RunFrame(nullptr);
  // g_Now takes the new clock reading even for a refused call, while g_LastFrameTime moves only
  // with an accepted frame.
  EXPECT_EQ(g_Now, 5010u);
  EXPECT_EQ(g_LastFrameTime, 5000u);
}

TEST(FrameLoop, FramesGoOnAcrossTheClockWrap) {
  harness::RunOptions opt;
  opt.startScene = 4;
  opt.startMillis = 0xFFFFFFFFu - 3 * 60 * 1000;  // three minutes before the wrap
  opt.render = false;
  std::uint32_t last = 0;
  auto r = harness::RunGame(opt, [&](int frame) {
    last = g_Now;
    return frame < 6 * 60 * 1000 / 16;
  });
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.frames, 6 * 60 * 1000 / 16 + 1);
  // 22500 steps of 16 ms are 360000 ms, so the last reading is 179999 after the wrap. A clock that
  // had stopped before the wrap would still hold a huge value here.
  EXPECT_LT(last, 4u * 60 * 1000) << "the clock wrapped and frames kept coming";
}

TEST(ErrorBox, ShowsTheTextCaptionedErrorAndEndsTheProgram) {
  harness::RunOptions opt;
  opt.startScene = 4;
  auto r = harness::RunGame(
      opt,
      [&](int frame) {
        if (frame == 1) ErrorBox(g_hWnd, "%s をテクスチャとして読み込めませんでした", "op.png");
        // The callback never asks to stop, so it is up to the error box to end the run.
        return true;
      },
      10000);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1) << "a run ended by an error box reports failure";
  ASSERT_EQ(r.messageBoxes.size(), 1u);
  EXPECT_EQ(r.messageBoxes[0], harness::Utf8("ERROR: op.png をテクスチャとして読み込めませんでした"));
  // The box comes in frame 1, the second frame, which leaves room for one more before the window
  // closes.
  EXPECT_LE(r.frames, 3);
}

TEST(ErrorBox, CutsTheTextAt127BytesAndTheCallingStepRunsOn) {
  harness::RunOptions opt;
  opt.startScene = 4;
  bool ranOn = false;
  const std::string longText(300, 'x');
  auto r = harness::RunGame(
      opt,
      [&](int frame) {
        if (frame == 1) {
          ErrorBox(g_hWnd, "%s", longText.c_str());
          ErrorBox(g_hWnd, "second");
          // Reached only if both ErrorBox calls return to their caller; the first one asks for the
          // end of the program but does not unwind the step.
          ranOn = true;
        }
        return true;
      },
      10000);
  EXPECT_TRUE(ranOn);
  ASSERT_EQ(r.messageBoxes.size(), 2u);
  // The cut applies to the formatted text alone: the caption is not counted in the 127 bytes.
  EXPECT_EQ(r.messageBoxes[0], "ERROR: " + std::string(127, 'x'));
  EXPECT_EQ(r.messageBoxes[1], "ERROR: second");
}

TEST(RectsOverlap, TouchingEdgesOverlap) {
  // Edges count as part of the rectangle: the first pair shares just the corner (10, 10) and
  // overlaps, while starting at 11 leaves a gap. The last pair has one rectangle wholly inside the
  // other, with no edges crossing.
  struct Case {
    RECT a, b;
    bool overlap;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true},
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
      {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
      {{5, 5, 6, 6}, {0, 0, 10, 10}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(RectsOverlap(c.a, c.b), c.overlap);
}

}  // namespace
