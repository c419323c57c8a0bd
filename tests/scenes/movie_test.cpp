// The movie scene through the real frame loop: "open.mpg" plays in the video
// window while the game does not present, and the scene ends on the
// stream's end or on Start with a black frame, then the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/win32/dshow.h"
#include "platform/backend/headless.h"
#include "shell/shell.h"
#include "support/game_harness.h"

namespace {

namespace headless = plat::headless;

harness::RunOptions Opts(int scene = 12, bool render = true) {
  harness::RunOptions o;
  o.startScene = scene;
  o.render = render;
  return o;
}

struct FrameRecord {
  int scene;
  int noPresent;
  std::uint64_t videoFrames;
  std::uint64_t presents;
  DWORD now;
};

// Runs from `scene`, recording every frame, until `stop` says so.
std::vector<FrameRecord> Record(harness::RunOptions o, const std::function<bool(int)>& stop,
                                harness::RunResult* out = nullptr) {
  std::vector<FrameRecord> frames;
  auto r = harness::RunGame(o, [&](int frame) {
    frames.push_back({g_FrameNo, g_NoPresent, headless::VideoFrameCount(), headless::PresentCount(), g_Now});
    return !stop(frame);
  });
  if (out) *out = r;
  return frames;
}

int FirstFrameAt(const std::vector<FrameRecord>& f, int scene) {
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i].scene == scene) return static_cast<int>(i);
  return -1;
}

TEST(Movie, PlaysToTheEndOfTheStreamThenShowsBlackThenTheTitle) {
  std::uint32_t blackPixel = 0;
  bool blackSaved = false;
  harness::RunResult result;
  auto f = Record(
      Opts(),
      [&](int frame) {
        if (frame == 60) {
          // A picture of the movie, as the video window shows it.
          std::filesystem::create_directories(YURA_TEST_OUTPUT_DIR);
          headless::SavePng(headless::LastVideoFrame(), std::string(YURA_TEST_OUTPUT_DIR) + "/movie_frame.png");
        }
        if (g_FrameNo == 0 && !blackSaved) {
          blackSaved = true;
          blackPixel = harness::Pixel(320, 240);
          harness::SaveScreen("movie_end");
        }
        return g_FrameNo == 1 && blackSaved;
      },
      &result);
  EXPECT_TRUE(result.messageBoxes.empty());
  int end = FirstFrameAt(f, 0);
  ASSERT_GT(end, 0);
  // Playing: the scene runs, presenting is off and the game presents nothing.
  for (int i = 0; i < end; ++i) {
    EXPECT_EQ(f[i].scene, 13) << i;
    EXPECT_EQ(f[i].noPresent, 1) << i;
    EXPECT_EQ(f[i].presents, 0u) << i;
  }
  // Every one of the movie's 100 pictures (4 s at 25 a second) was shown,
  // and the completion came after the last one had had its 40 ms.
  EXPECT_EQ(f[end].videoFrames, 100u);
  EXPECT_GE(f[end].now - f[0].now, 4000u);
  EXPECT_LT(f[end].now - f[0].now, 4000u + 2 * 16u);
  // The end frame is presented, black; the title's init follows next frame.
  EXPECT_EQ(f[end].noPresent, 0);
  EXPECT_EQ(f[end].presents, 1u);
  EXPECT_EQ(blackPixel, 0xFF000000u);
  ASSERT_GT(static_cast<int>(f.size()), end + 1);
  EXPECT_EQ(f[end + 1].scene, 1);
  // The graph is stopped, not released.
  EXPECT_EQ(f[end + 1].videoFrames, 100u);
}

TEST(Movie, StartEndsItAtOnce) {
  auto f = Record(Opts(), [&](int frame) {
    if (frame == 20) harness::TapKey(VK_RETURN, 16, 8);
    return frame >= 30;
  });
  int end = FirstFrameAt(f, 0);
  ASSERT_EQ(end, 21);  // the first frame that sees the press
  EXPECT_EQ(f[end].presents, 1u);
  EXPECT_LT(f[end].videoFrames, 30u);
  EXPECT_EQ(f[end + 1].scene, 1);
  // Stopped: no picture after the end.
  EXPECT_EQ(f.back().videoFrames, f[end].videoFrames);
}

TEST(Movie, OneUncountedPresentWhenThePresentCountIsOdd) {
  struct Case {
    int enterAfterFrame;  // the pause screen presents once a frame before
    std::uint64_t presentsAtInit;
  };
  for (Case c : {Case{0, 2u}, Case{1, 2u}, Case{2, 4u}}) {
    SCOPED_TRACE(c.enterAfterFrame);
    int countAtInit = -1;
    auto f = Record(Opts(20), [&](int frame) {
      if (frame == c.enterAfterFrame) {
        countAtInit = g_PresentCount;
        g_FrameNo = 12;
      }
      return frame >= c.enterAfterFrame + 3;
    });
    int init = c.enterAfterFrame + 1;
    EXPECT_EQ(f[init].scene, 13);
    EXPECT_EQ(f[init].presents, c.presentsAtInit);
    // The shell's count does not include the extra present.
    EXPECT_EQ(countAtInit, c.enterAfterFrame + 1);
    EXPECT_EQ(f.back().presents, c.presentsAtInit);
  }
}

TEST(Movie, OtherEventsAreTakenOnePerFrameBeforeTheEnd) {
  auto f = Record(Opts(), [&](int frame) {
    if (frame == 3) {
      IMediaEventSink* sink = nullptr;
      EXPECT_EQ(
          reinterpret_cast<IUnknown*>(g_Graph)->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)),
          S_OK);
      if (sink) {
        sink->Notify(0x0E, 0, 0);
        sink->Notify(EC_USERABORT, 0, 0);
        sink->Notify(0x55, 1, 2);
        sink->Notify(EC_COMPLETE, S_OK, 0);
        sink->Release();
      }
    }
    return frame >= 12;
  });
  // Frames 4, 5 and 6 take the three others; frame 7 takes the end.
  EXPECT_EQ(f[6].scene, 13);
  EXPECT_EQ(f[7].scene, 0);
  EXPECT_EQ(f[8].scene, 1);
}

TEST(Movie, AMissingMovieShowsTheErrorBoxAndEndsTheProgram) {
  harness::RunResult result;
  auto f = Record(
      Opts(20),
      [&](int frame) {
        if (frame == 1) PlayMovie("no_such_movie.mpg");
        return frame >= 30;
      },
      &result);
  ASSERT_EQ(result.messageBoxes.size(), 1u);
  EXPECT_EQ(result.messageBoxes[0], harness::Utf8("ERROR: ムービーファイルが見つかりません"));
  EXPECT_LE(f.size(), 3u);
  // Released at exit.
  EXPECT_EQ(g_Graph, nullptr);
  EXPECT_EQ(g_MediaEvent, nullptr);
  EXPECT_EQ(g_MediaControl, nullptr);
  EXPECT_EQ(g_VideoWindow, nullptr);
}

TEST(Movie, EscapeDuringPlaybackReleasesEverything) {
  harness::RunResult result;
  auto f = Record(
      Opts(),
      [&](int frame) {
        if (frame == 10) harness::TapKey(VK_ESCAPE, 16, 8);
        return frame < 100;
      },
      &result);
  EXPECT_TRUE(result.messageBoxes.empty());
  EXPECT_LE(f.size(), 13u);
  EXPECT_EQ(g_Graph, nullptr);
  EXPECT_EQ(g_MediaEvent, nullptr);
  EXPECT_EQ(g_MediaControl, nullptr);
  EXPECT_EQ(g_VideoWindow, nullptr);
}

TEST(Movie, PlayedTwiceTheSecondGraphReplacesTheFirst) {
  std::uint64_t videoAtSecond = 0;
  auto f = Record(Opts(), [&](int frame) {
    if (frame == 30) {
      videoAtSecond = headless::VideoFrameCount();
      g_FrameNo = 12;  // the scene again, from its init
    }
    return g_FrameNo == 0 || frame > 1000;
  });
  int end = FirstFrameAt(f, 0);
  ASSERT_GT(end, 31);
  // The second movie plays its 100 pictures from the start.
  EXPECT_EQ(f[end].videoFrames - videoAtSecond, 100u);
}

}  // namespace
