// Edges of the scenes that no real run shows by itself: the title's two
// delays passing 70 in one frame, the title pointer's phase across visits,
// and the face numbers that draw nothing (no page of the real scripts uses
// them, so a small script of our own pages through them).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/draw_log.h"
#include "platform/win32/dmusic.h"
#include "scenes/story.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern int g_TitlePlayDelay;
extern int g_TitlePrologueDelay;
extern DWORD g_TitleAnimTime;
extern DWORD g_TitleNow;

namespace {

constexpr int kZ = 'Z';

harness::RunResult RunFrom(int scene, const harness::FrameHook& hook, bool render = false) {
  g_InputDeviceCount = 0;
  for (auto& in : g_Input) in = InputState{};
  plat::dmusic::ClearPlayLog();
  harness::RunOptions o;
  o.startScene = scene;
  o.render = render;
  return harness::RunGame(o, hook, 120000);
}

// A press that exactly the next frame sees, released before the one after.
void TapForOneFrame(int vk) { harness::TapKey(vk, 16, 8); }

// "PROLOGUE" confirmed by one press in frame 10; "PLAY" confirmed in frame 45
// with the button held on, so that its delay gains two a frame: both pass 70
// in frame 80, both scene numbers are stored in frame 81, and the later
// store, the prologue's, stands.
TEST(TitleDelays, BothPassing70InOneFrameLeadToThePrologue) {
  int prologuePassed = -1, playPassed = -1, left = -1, next = -1;
  RunFrom(0, [&](int frame) {
    if (frame == 9) TapForOneFrame(kZ);
    if (frame == 12) TapForOneFrame(VK_DOWN);
    if (frame == 44) harness::PressKey(kZ);
    if (prologuePassed < 0 && g_TitlePrologueDelay > 70) prologuePassed = frame;
    if (playPassed < 0 && g_TitlePlayDelay > 70) playPassed = frame;
    if (g_FrameNo != 1) {
      left = frame;
      next = g_FrameNo;
      return false;
    }
    return frame < 200;
  });
  EXPECT_EQ(prologuePassed, 80);
  EXPECT_EQ(playPassed, 80);
  EXPECT_EQ(left, 81);
  EXPECT_EQ(next, 22);
}

// Title, "PROLOGUE", a press in the prologue, and the title again within a
// few frames: the pointer's 200 ms steps keep the time and the cell of the
// visit before, so the first step of the new visit waits for its 200 ms and
// shows the cell that comes next.
TEST(TitlePointer, ItsPhaseCarriesOverToTheNextVisit) {
  struct Seen {
    DWORD now, animTime;
    float u;
    int scene;
  };
  std::vector<Seen> seen;
  RunFrom(0, [&](int frame) {
    if (frame == 9) TapForOneFrame(kZ);  // "PROLOGUE"
    seen.push_back({g_TitleNow, g_TitleAnimTime, g_StaticQuads[0].v[0].u, g_FrameNo});
    if (g_FrameNo == 23 && seen.size() >= 2 && seen[seen.size() - 2].scene != 23)
      TapForOneFrame(kZ);  // skip the prologue
    return frame < 140;
  });
  // The last title frame of the first visit, and the first of the second.
  std::size_t lastFirst = 0, firstSecond = 0;
  for (std::size_t k = 1; k < seen.size(); ++k) {
    if (seen[k - 1].scene == 1 && seen[k].scene == 22) lastFirst = k;  // that frame stored 22
    if (lastFirst != 0 && firstSecond == 0 && k > lastFirst && seen[k].scene == 1) firstSecond = k;
  }
  ASSERT_GT(lastFirst, 0u);
  ASSERT_GT(firstSecond, lastFirst);
  const DWORD lastStep = seen[lastFirst].animTime;
  const float lastCell = seen[lastFirst].u;
  ASSERT_LT(seen[firstSecond].now - lastStep, 200u) << "the title came back within one pointer step";
  // No step until 200 ms after the last one of the first visit.
  std::size_t step = firstSecond;
  while (step < seen.size() && seen[step].animTime == lastStep) ++step;
  ASSERT_LT(step, seen.size());
  EXPECT_GE(seen[step].now - lastStep, 200u);
  EXPECT_LT(seen[step - 1].now - lastStep, 200u);
  // ...and then the cell after the one shown last.
  EXPECT_EQ(seen[step].u, lastCell == 0.0f ? 0.0625f : 0.0f);
}

// ---- faces that draw nothing ----

StoryState g_FaceState;

constexpr StoryPage kFacePages[] = {
    StorySay(&kStoryRai, 0, 0, "a"),  // both sheets' first cell
    StorySay(nullptr, 3, 4, "b"),     // the last cell of each sheet
    StorySay(nullptr, 4, 3, "c"),     // neither draws
    StorySay(nullptr, 5, 5, "d"),     // hidden
    StorySay(nullptr, 2, 2, "e"),
};

void DrawScreen(float halfW, float halfH, float cx, float cy, int slot) {
  PlaceQuad(g_ScreenQuad, g_UnitQuad, halfW, halfH, cx, cy);
  DrawQuad(g_ScreenQuad, slot);
}

const StoryScript kFaceScript = {&g_FaceState, kFacePages, 5,          nullptr, 0, true, 1, 0, 0, 0,
                                 31,           32,         DrawScreen, nullptr};

struct FaceCase {
  int page;
  int leftFace, rightFace;
  bool left, right;  // drawn
};
void PrintTo(const FaceCase& c, std::ostream* os) { *os << "page " << c.page; }

// Pages of the script run inside the ending's own frames (its pictures are
// loaded), and their draws are taken from the device's record.
TEST(StoryFaces, RightThreeAndFiveAndLeftFourAndFiveDrawNothing) {
  const FaceCase cases[] = {
      {1, 0, 0, true, true},   {2, 3, 4, true, true}, {3, 4, 3, false, false},
      {4, 5, 5, false, false}, {5, 2, 2, true, true},
  };
  std::vector<std::vector<plat::RecordedDraw>> draws(std::size(cases));
  std::vector<std::pair<int, int>> faces;
  const void* leftSheet = nullptr;
  const void* rightSheet = nullptr;
  RunFrom(
      30,
      [&](int frame) {
        if (frame < 2) return true;
        leftSheet = g_Texture[2];
        rightSheet = g_Texture[3];
        for (std::size_t k = 0; k < std::size(cases); ++k) {
          StoryApplyPage(kFaceScript, cases[k].page);
          g_FaceState.Page = cases[k].page;
          faces.emplace_back(g_FaceState.LeftFace, g_FaceState.RightFace);
          plat::SetDrawRecorder(&draws[k]);
          StoryRunScene(g_hWnd, kFaceScript);
          plat::SetDrawRecorder(nullptr);
        }
        return false;
      },
      true);  // the device records only the draws it rasterises
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const FaceCase& c = cases[k];
    SCOPED_TRACE(testing::PrintToString(c));
    ASSERT_EQ(faces[k], std::make_pair(c.leftFace, c.rightFace));
    int left = 0, right = 0;
    for (const auto& d : draws[k]) {
      if (d.texture == leftSheet) ++left;
      if (d.texture == rightSheet) ++right;
    }
    EXPECT_EQ(left, c.left ? 1 : 0);
    EXPECT_EQ(right, c.right ? 1 : 0);
    plat::ReleaseRecordedDraws(draws[k]);
  }
}

}  // namespace
