// The whole game, headless, from the first logo to the staff roll and back
// to the title: every conversation page turned, the three stages cleared
// with recorded input, every result screen read to its end.
//
// The stage inputs (whole_run_stage0.inc to whole_run_stage2.inc) were found
// by the look-ahead search of play/stage_search.h, run by
// DISABLED_SearchStageInputs in this file. The run is deterministic, so the
// keys it pressed, replayed at the same frames, clear the stages again. If
// play changes, re-record them; see kReRecord below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "play/play.h"
#include "play/stage_search.h"
#include "scenes/story.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern float g_StaffSpeed;
extern int g_ScorePresses;

namespace {

// One key event of a stage, at a frame counted from the stage's first frame.
struct StageKey {
  int frame;
  char key;  // 'L', 'R', 'U', 'D' arrows, 'Z' button 1, 'X' button 2
  bool down;
};
using StageInput = std::vector<StageKey>;

int VirtualKey(char key) {
  switch (key) {
    case 'L': return VK_LEFT;
    case 'R': return VK_RIGHT;
    case 'U': return VK_UP;
    case 'D': return VK_DOWN;
    default: return key;  // 'Z', 'X'
  }
}

// What a run did.
struct RunRecord {
  std::vector<int> scenes;           // every even scene number stored, in order
  std::vector<int> stageResults;     // per stage visit: 18 cleared, 0 lost
  std::vector<int> pagesTurned;      // per conversation visit: the last page it showed
  std::vector<int> resultPresses;    // presses counted by each result screen
  std::vector<StageInput> recorded;  // the keys each stage visit pressed
  harness::RunResult result;
};

// Drives the whole game. Stage `s` replays inputs[s] when it is given, else
// is played by `searcher` (with neither, nothing is pressed in it). The run
// stops after the title is reached the second time, or, when
// `stopAfterStages` is above 0, once that many stage visits have ended or a
// stage is lost.
RunRecord PlayWholeGame(const std::vector<StageInput>& inputs, int stopAfterStages,
                        stagesearch::Searcher* searcher = nullptr) {
  RunRecord rec;
  g_InputDeviceCount = 0;  // WinMain runs many times in one test process
  for (auto& in : g_Input) in = InputState{};

  int lastScene = -1;
  int sceneStart = 0;  // frame at which the current run number first showed
  int titleVisits = 0;
  int stageVisit = -1;
  size_t replayAt = 0;
  int lastPage = 0;  // the highest page the current conversation showed
  StageInput recording;
  bool lost = false;
  const StoryState* const stories[4] = {&g_Story1State, &g_Story2State, &g_Story3State, &g_Story4State};
  auto tap = [] { harness::TapKey('Z', 16, 8); };  // seen by exactly the next frame

  harness::RunOptions options;
  options.render = false;
  rec.result = harness::RunGame(
      options,
      [&](int frame) {
        const int scene = g_FrameNo;
        if (scene != lastScene) {
          if (scene % 2 == 0) rec.scenes.push_back(scene);
          // Leaving a scene: note what it finished with.
          if (lastScene == 3) {
            // A look-ahead child of the search ends here.
            if (searcher && static_cast<size_t>(g_Stage) >= inputs.size()) searcher->StageEnded(scene == 18);
            rec.stageResults.push_back(scene);
            rec.recorded.push_back(recording);
            if (scene != 18) lost = true;
          }
          if (lastScene >= 25 && lastScene <= 31 && lastScene % 2 == 1) {
            rec.pagesTurned.push_back(lastPage);
            lastPage = 0;
          }
          if (lastScene == 19) rec.resultPresses.push_back(g_ScorePresses);
          if (scene % 2 == 1) {
            sceneStart = frame;
            if (scene == 1) ++titleVisits;
            if (scene == 3) {
              ++stageVisit;
              replayAt = 0;
              recording.clear();
            }
          }
          lastScene = scene;
        }
        if (stopAfterStages > 0 && (lost || static_cast<int>(rec.stageResults.size()) >= stopAfterStages)) return false;
        const int t = frame - sceneStart;
        switch (scene) {
          case 1:  // the title: "PLAY" on the first visit; the run ends on the second
            if (titleVisits >= 2) return t < 30;
            if (t == 20) harness::TapKey(VK_DOWN, 16, 8);
            if (t == 60) tap();
            break;
          case 25:
          case 27:
          case 29:
          case 31:  // conversations: one page per press
            lastPage = std::max(lastPage, static_cast<int>(stories[(scene - 25) / 2]->Page));
            if (t % 12 == 11) tap();
            break;
          case 19:  // result screen: six presses
            if (t % 15 == 14) tap();
            break;
          case 33:  // staff roll: watch it to its end, then leave
            if (g_StaffSpeed == 0.0f && t % 30 == 29) tap();
            break;
          case 3: {
            auto press = [&](char key, bool down) {
              recording.push_back({t, key, down});
              if (down)
                harness::PressKey(VirtualKey(key));
              else
                harness::ReleaseKey(VirtualKey(key));
            };
            const size_t s = static_cast<size_t>(g_Stage);
            if (s < inputs.size()) {
              const StageInput& in = inputs[s];
              for (; replayAt < in.size() && in[replayAt].frame == t; ++replayAt)
                press(in[replayAt].key, in[replayAt].down);
            } else if (searcher) {
              searcher->Step(t, press);
            }
            break;
          }
          default: break;
        }
        return true;
      },
      60u * 60u * 1000u);
  return rec;
}

std::string Describe(const StageInput& in) {
  std::string out = "    {";
  int col = 5;
  for (size_t i = 0; i < in.size(); ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "{%d,'%c',%d},", in[i].frame, in[i].key, in[i].down ? 1 : 0);
    if (col + std::strlen(buf) > 110) {
      out += "\n     ";
      col = 5;
    }
    out += buf;
    col += static_cast<int>(std::strlen(buf));
  }
  return out + "},\n";
}

// Found by DISABLED_SearchStageInputs; one list per stage.
const std::vector<StageInput> kStageInputs = {
#include "whole_run_stage0.inc"
#include "whole_run_stage1.inc"
#include "whole_run_stage2.inc"
};

const char kReRecord[] =
    "a recorded stage input no longer clears its stage. If play changed on purpose, re-record the inputs: run\n"
    "  whole_run_test --gtest_also_run_disabled_tests --gtest_filter=*SearchStageInputs*\n"
    "(about a minute) and copy the files whole_run_stage0.inc to whole_run_stage2.inc that it writes\n"
    "into the test output directory over tests/.";

const std::vector<int> kSceneChain = {10, 22, 0, 24, 2, 18, 26, 2, 18, 28, 2, 18, 30, 32, 10, 22, 0};

}  // namespace

TEST(WholeRun, FromTheFirstLogoThroughEveryStageAndTheStaffRollBackToTheTitle) {
  const RunRecord rec = PlayWholeGame(kStageInputs, 0);
  EXPECT_TRUE(rec.result.messageBoxes.empty());
  EXPECT_FALSE(rec.result.timedOut);
  // How much game the run stands for, in the test's log.
  RecordProperty("frames", rec.result.frames);
  RecordProperty("game_seconds", static_cast<int>((rec.result.endMillis - harness::RunOptions{}.startMillis) / 1000));
  // 14 is the start value; every later scene change in order.
  EXPECT_EQ(rec.scenes, kSceneChain) << kReRecord;
  EXPECT_EQ(rec.stageResults, (std::vector<int>{18, 18, 18})) << kReRecord;
  // Every page of the four conversations was shown; the press after the last
  // one left each of them (not F1, or the chain would go back to the title).
  EXPECT_EQ(rec.pagesTurned, (std::vector<int>{38, 23, 22, 43}));
  // Each result screen took its six presses, its last one leaving it.
  EXPECT_EQ(rec.resultPresses, (std::vector<int>{6, 6, 6}));
}

// The search tool: plays the stages one after another with the look-ahead
// player and writes the keys it pressed in each, in the form of the
// whole_run_stage<N>.inc files. WHOLE_RUN_KEEP=n replays the recorded inputs
// of the first n stages and searches only the ones after them.
TEST(WholeRun, DISABLED_SearchStageInputs) {
  size_t keep = 0;
  if (const char* env = std::getenv("WHOLE_RUN_KEEP")) keep = std::min<size_t>(std::strtoul(env, nullptr, 10), 3);
  const std::vector<StageInput> kept(kStageInputs.begin(), kStageInputs.begin() + static_cast<long>(keep));
  stagesearch::Options options;
  options.verbose = std::getenv("WHOLE_RUN_VERBOSE") != nullptr;
  stagesearch::Searcher searcher(options);
  const RunRecord rec = PlayWholeGame(kept, 3, &searcher);
  ASSERT_TRUE(rec.result.messageBoxes.empty());
  std::filesystem::create_directories(YURA_TEST_OUTPUT_DIR);
  for (size_t s = 0; s < rec.stageResults.size(); ++s) {
    std::printf("stage %zu: %s\n", s, rec.stageResults[s] == 18 ? "cleared" : "lost");
    char path[512];
    std::snprintf(path, sizeof path, "%s/whole_run_stage%zu.inc", YURA_TEST_OUTPUT_DIR, s);
    std::FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(Describe(rec.recorded[s]).c_str(), f);
    std::fclose(f);
    std::printf("wrote %s\n", path);
  }
  std::printf("%d decisions\n", searcher.decisions());
  EXPECT_EQ(rec.stageResults, (std::vector<int>{18, 18, 18}));
}
