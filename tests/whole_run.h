// The whole game driven from the first logo to the title again, with the
// stage inputs recorded by the look-ahead search (play/stage_search.h): shared
// by the whole-run test and the search_stage_inputs tool that records them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "play/play.h"
#include "play/stage_search.h"
#include "scenes/story.h"
#include "shell/shell.h"
#include "support/game_harness.h"

extern float g_StaffSpeed;
extern int g_ScorePresses;

namespace wholerun {
// One key event of a stage, at a frame counted from the stage's first frame.
struct StageKey {
  int frame;
  char key;  // 'L', 'R', 'U', 'D' arrows, 'Z' button 1, 'X' button 2
  bool down;
};
using StageInput = std::vector<StageKey>;

inline int VirtualKey(char key) {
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
inline RunRecord PlayWholeGame(const std::vector<StageInput>& inputs, int stopAfterStages,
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

inline std::string Describe(const StageInput& in) {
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

// Found by the search_stage_inputs tool; one list per stage.
const std::vector<StageInput> kStageInputs = {
#include "whole_run_stage0.inc"
#include "whole_run_stage1.inc"
#include "whole_run_stage2.inc"
};

}  // namespace wholerun
