// A simple player for stage runs: it picks the rising object nearest the top
// line that has a neighbour, holds the part on it and strikes it toward the
// neighbour, so that the two collide and fall. What it presses is recorded,
// so that a run can be replayed as a fixed input script.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "play/play.h"
#include "support/game_harness.h"

namespace playtest {

// One scripted input: at play frame `frame`, a press (hold 0: press and
// keep), a release (hold -1) or a tap of `hold` ms.
struct ScriptEvent {
  int frame;
  int vk;
  int hold;
};

inline void ApplyEvent(const ScriptEvent& e) {
  if (e.hold == 0)
    harness::PressKey(e.vk);
  else if (e.hold < 0)
    harness::ReleaseKey(e.vk);
  else
    harness::TapKey(e.vk, static_cast<std::uint32_t>(e.hold));
}

struct Bot {
  std::vector<ScriptEvent> events;
  int target = -1;
  bool held[256] = {};

  void Emit(int frame, int vk, int hold) {
    ScriptEvent e{frame, vk, hold};
    events.push_back(e);
    ApplyEvent(e);
    if (hold == 0) held[vk] = true;
    if (hold < 0) held[vk] = false;
  }

  // Holds `vk` while `want`; a swing start clears the device's direction
  // fields, so a key that no longer reads as held is pressed anew.
  void Hold(int frame, int vk, bool want, std::int32_t field) {
    if (want && (!held[vk] || field == 0)) {
      if (held[vk]) Emit(frame, vk, -1);
      Emit(frame, vk, 0);
    } else if (!want && held[vk]) {
      Emit(frame, vk, -1);
    }
  }

  static bool InField(int i) { return g_ObjPos[i].y > 165.0f && g_ObjPos[i].y < 455.0f; }

  int Released() const { return ReleaseRowCount[g_Stage]; }

  int PartnerOf(int a) const {
    int best = -1;
    float bestD = 1e9f;
    for (int i = 0; i < Released(); ++i) {
      if (i == a || !InField(i)) continue;
      if (g_ObjState[i] != ObjRising && g_ObjState[i] != ObjFalling) continue;
      float dx = g_ObjPos[i].x - g_ObjPos[a].x, dy = g_ObjPos[i].y - g_ObjPos[a].y;
      float d = std::fabs(dx) + 2.0f * std::fabs(dy);
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best;
  }

  void Step(int frame) {
    if (g_IntroCount > 0 || g_PlayResult != 0) {
      for (int vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN})
        if (held[vk]) Emit(frame, vk, -1);
      return;
    }
    if (target >= 0 && (g_ObjState[target] != ObjRising || !InField(target) || PartnerOf(target) < 0)) target = -1;
    if (target < 0) {
      float bestY = 1e9f;
      for (int i = 0; i < Released(); ++i) {
        if (g_ObjState[i] != ObjRising || !InField(i) || PartnerOf(i) < 0) continue;
        if (g_ObjPos[i].y < bestY) {
          bestY = g_ObjPos[i].y;
          target = i;
        }
      }
    }
    const InputState& in = g_Input[0];
    if (target < 0) {
      Hold(frame, VK_LEFT, false, in.Left);
      Hold(frame, VK_RIGHT, false, in.Right);
      Hold(frame, VK_UP, false, in.Up);
      Hold(frame, VK_DOWN, false, in.Down);
      return;
    }
    int b = PartnerOf(target);
    float x = g_ObjPos[target].x, y = g_ObjPos[target].y;
    bool left = g_ObjPos[b].x < x;
    // Stand a little behind the object, on the side away from the push.
    float wantX = left ? x + 12.0f : x - 2.0f;
    float wantY = y + 5.0f;
    float px = 420.0f + g_PlayerDX, py = 250.0f + g_PartDY;
    Hold(frame, VK_LEFT, px > wantX + 3.0f, in.Left);
    Hold(frame, VK_RIGHT, px < wantX - 3.0f, in.Right);
    Hold(frame, VK_UP, py > wantY + 3.0f, in.Up);
    Hold(frame, VK_DOWN, py < wantY - 3.0f, in.Down);
    bool near = std::fabs(px - wantX) < 14.0f && std::fabs(py - wantY) < 14.0f;
    if (near && g_SwingAnim == 0) Emit(frame, left ? 'Z' : 'X', 20);
  }
};

inline std::string ScriptText(const std::vector<ScriptEvent>& events) {
  std::string s;
  char line[64];
  for (const auto& e : events) {
    std::snprintf(line, sizeof line, "    {%d, %d, %d},\n", e.frame, e.vk, e.hold);
    s += line;
  }
  return s;
}

}  // namespace playtest
