// Records the stage inputs of the whole-run test: plays the stages one after
// another with the look-ahead player and writes the keys it pressed in each,
// in the form of the whole_run_stage<N>.inc files, into the test output
// directory. WHOLE_RUN_KEEP=n replays the recorded inputs of the first n
// stages and searches only the ones after them; WHOLE_RUN_VERBOSE=1 tells
// each decision. Exits 1 unless every stage was cleared.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "whole_run.h"

int main() {
  using namespace wholerun;
  size_t keep = 0;
  if (const char* env = std::getenv("WHOLE_RUN_KEEP")) keep = std::min<size_t>(std::strtoul(env, nullptr, 10), 3);
  const std::vector<StageInput> kept(kStageInputs.begin(), kStageInputs.begin() + static_cast<long>(keep));
  stagesearch::Options options;
  options.verbose = std::getenv("WHOLE_RUN_VERBOSE") != nullptr;
  stagesearch::Searcher searcher(options);
  const RunRecord rec = PlayWholeGame(kept, 3, &searcher);
  for (const auto& m : rec.result.messageBoxes) std::fprintf(stderr, "message box: %s\n", m.c_str());
  if (!rec.result.messageBoxes.empty()) return 1;
  std::filesystem::create_directories(YURA_TEST_OUTPUT_DIR);
  for (size_t s = 0; s < rec.stageResults.size(); ++s) {
    std::printf("stage %zu: %s\n", s, rec.stageResults[s] == 18 ? "cleared" : "lost");
    char path[512];
    std::snprintf(path, sizeof path, "%s/whole_run_stage%zu.inc", YURA_TEST_OUTPUT_DIR, s);
    std::FILE* f = std::fopen(path, "w");
    if (!f) {
      std::fprintf(stderr, "cannot write %s\n", path);
      return 1;
    }
    std::fputs(Describe(rec.recorded[s]).c_str(), f);
    std::fclose(f);
    std::printf("wrote %s\n", path);
  }
  std::printf("%d decisions\n", searcher.decisions());
  return rec.stageResults == std::vector<int>{18, 18, 18} ? 0 : 1;
}
