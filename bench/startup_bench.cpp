// Start-up to the first presented frame on the headless backend (window,
// device, music system with its SoundFont, input, default font, then the
// first logo's loads and its first frame), and the headless speed of a long
// stretch of play against the real time it stands for.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/shell.h"
#include "support/game_harness.h"

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  std::vector<double> startup;
  for (int i = 0; i < 11; ++i) {
    harness::RunOptions opt;
    double begin = Now(), first = 0;
    harness::RunGame(opt, [&](int frame) {
      if (frame == 0) first = Now();
      return false;
    });
    startup.push_back(first - begin);
  }
  std::printf("start-up to the first frame: median %.1f ms over %zu runs (min %.1f, max %.1f)\n", Median(startup),
              startup.size(), *std::min_element(startup.begin(), startup.end()),
              *std::max_element(startup.begin(), startup.end()));

  // Ten minutes of a stage, rendered, as fast as the headless loop runs it.
  for (bool render : {true, false}) {
    harness::RunOptions opt;
    opt.startScene = 2;
    opt.render = render;
    g_Stage = 0;
    const double begin = Now();
    auto r = harness::RunGame(
        opt,
        [&](int frame) {
          if (frame == 0) SetSpriteRenderStates();
          if (g_FrameNo != 3) g_FrameNo = 2;  // stay in play: a lost stage starts again
          return true;
        },
        10 * 60 * 1000);
    const double wall = Now() - begin;
    std::printf("10 min of play (%s): %d frames in %.0f ms: %.0f times real time\n",
                render ? "rendered" : "not rendered", r.frames, wall, 600000.0 / wall);
  }
  return 0;
}
