// Runs the play scene from its init, as a conversation hands over to it.
#pragma once

#include <functional>

#include "play/play.h"
#include "platform/win32/dmusic.h"
#include "support/game_harness.h"

namespace playtest {

// Values the play init keeps from the visit before; zeroed so that every
// run starts as the first visit of the program would.
inline void ResetKeptPlayValues() {
  g_StrikeStep = 0;
  g_StrikeTime = 0;
  g_BurstActive = 0;
  g_PartTouched = 0;
  g_BurstAlpha = 0;
  for (auto& p : g_StrikeBurstPos) p = ParticlePos{};
  for (auto& p : g_TouchBurstPos) p = ParticlePos{};
  g_BottomIconTime = 0;
  g_IconFrame = 0;
  g_IconFrameTime = 0;
  g_IconDriftTime = 0;
  for (int i = 0; i < kObjectSlots; ++i) {
    g_ObjSpriteFrame[i] = g_ObjAuraFrame[i] = g_ObjHitFrame[i] = 0;
    g_ObjSpriteTime[i] = g_ObjAuraTime[i] = g_ObjHitTime[i] = 0;
  }
  g_ScoreTime = 0;
  g_WalkRow = 0.0f;
  g_SwingRow = 0.0f;
  g_SwingFrame = 0;
  g_SwingSubstep = 0;
  g_SwingTime = 0;
  g_IdleTime = 0;
}

// Makes the next frame's play clock enter phase 2, where the end test runs.
inline void JumpToEnd() {
  g_Phase = 1;
  g_Tick = 59;
  g_TickFrames = 99;
}

// `hook(f)` runs after the f-th play frame of the visit (f = 1 is the frame
// of PlayInit); return false to stop. The frame before the visit stands in
// for the conversation: it sets the full render-state block that play keeps.
inline harness::RunResult RunPlay(int stage, const std::function<bool(int)>& hook, bool render = false,
                                  std::uint32_t maxMillis = 600000, int pads = 0) {
  // WinMain runs many times in one test binary; the devices it finds must
  // not pile up.
  g_InputDeviceCount = 0;
  for (auto& in : g_Input) in = InputState{};
  for (auto& k : g_KeyState) k = 0;
  plat::dmusic::ClearPlayLog();
  ResetKeptPlayValues();
  g_Stage = stage;
  harness::RunOptions o;
  o.startScene = 2;
  o.render = render;
  o.pads = pads;
  return harness::RunGame(
      o,
      [&](int frame) {
        if (frame == 0) {
          SetSpriteRenderStates();
          ResetKeptPlayValues();
          plat::dmusic::ClearPlayLog();
          g_FrameNo = 2;
          return true;
        }
        return hook(frame);
      },
      maxMillis);
}

// Number of times a sound file was started as an effect since the log was cleared.
inline int EffectCount(const char* file) {
  int n = 0;
  for (const auto& r : plat::dmusic::PlayLog())
    if (r.kind == plat::dmusic::PlayRecord::Kind::Secondary && r.path.find(file) != std::string::npos) ++n;
  return n;
}

}  // namespace playtest
