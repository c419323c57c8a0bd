// The whole game, headless, from the first logo to the staff roll and back
// to the title: every conversation page turned, the three stages cleared
// with recorded input, every result screen read to its end.
//
// The stage inputs (whole_run_stage0.inc to whole_run_stage2.inc) were found
// by the look-ahead search of play/stage_search.h, run by the
// search_stage_inputs tool. The run is deterministic, so the keys it pressed,
// replayed at the same frames, clear the stages again. If play changes,
// re-record them; see kReRecord below.
#include <gtest/gtest.h>

#include <vector>

#include "whole_run.h"

namespace {

using namespace wholerun;

const char kReRecord[] =
    "a recorded stage input no longer clears its stage. If play changed on purpose, re-record the inputs: run\n"
    "  build/tests/search_stage_inputs\n"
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
