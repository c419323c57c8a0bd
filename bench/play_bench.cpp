// Cost of the heaviest play frame: every object of stage 2 on the field at
// once, a third rising under a strike, a third falling with their hit
// effects and flashes, a third sinking, and a particle burst running. The
// frame is rebuilt before every timed call, so each call does the full work.
#include <algorithm>
#include <time.h>
#include <cstdio>
#include <cstring>
#include <vector>

#include "play/play.h"
#include "support/game_harness.h"

namespace {

struct Snapshot {
  SpriteVertex pos[kObjectSlots];
  int state[kObjectSlots];
};

void BuildHeavyField(Snapshot& s) {
  for (int i = 0; i < 64; ++i) {
    s.pos[i].x = 290.0f + static_cast<float>((i % 8) * 40);
    s.pos[i].y = 180.0f + static_cast<float>((i / 8) * 34);
    s.state[i] = i % 3 == 0 ? ObjRising : i % 3 == 1 ? ObjFalling : ObjSinking;
  }
  for (int i = 64; i < kObjectSlots; ++i) {
    s.pos[i].y = 495.0f;
    s.state[i] = ObjRising;
  }
}

void Restore(const Snapshot& s) {
  std::memcpy(g_ObjPos, s.pos, sizeof s.pos);
  std::memcpy(g_ObjState, s.state, sizeof s.state);
  for (int i = 0; i < kObjectSlots; ++i) {
    g_ObjFlashAlpha[i] = 255;
    g_ObjFlashSize[i] = 0.0f;
    g_ObjAuraFrame[i] = 0;
    g_ObjSpriteTime[i] = g_ObjAuraTime[i] = g_ObjHitTime[i] = 0;
  }
  g_Phase = 1;
  g_Tick = 59;
  g_TickFrames = 0;
  g_Swing = 1;
  g_StrikeStep = 0;
  g_StrikeTime = 0;
  g_BurstActive = 1;
  g_BurstAlpha = 255;
  g_PartTouched = 0;
  g_PlayResult = 0;
  g_FrameNo = 3;
}

}  // namespace

int main() {
  g_Stage = 2;
  harness::RunOptions o;
  o.startScene = 2;
  o.render = true;
  std::vector<double> micros;
  Snapshot snap{};
  BuildHeavyField(snap);
  harness::RunGame(o, [&](int frame) {
    if (frame == 0) {
      SetSpriteRenderStates();
      g_FrameNo = 2;
      return true;
    }
    if (frame < 120) return true;
    for (int n = 0; n < 1000; ++n) {
      Restore(snap);
      timespec t0, t1;
      clock_gettime(CLOCK_MONOTONIC, &t0);
      g_Device->BeginScene();
      PlayRun(g_hWnd);
      g_Device->EndScene();
      clock_gettime(CLOCK_MONOTONIC, &t1);
      // <chrono> cannot be compiled with the game's Shift-JIS literals (its µ suffix).
      micros.push_back((t1.tv_sec - t0.tv_sec) * 1e6 + (t1.tv_nsec - t0.tv_nsec) / 1e3);
    }
    harness::SaveScreen("play_bench_last");
    return false;
  });
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) return 1;
  std::printf("heaviest play frame: median %.0f us, 90th percentile %.0f us over %zu frames\n",
              micros[micros.size() / 2], micros[micros.size() * 9 / 10], micros.size());
  return 0;
}
