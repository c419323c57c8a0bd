// The player at the top of the field and the part hanging below it: moves,
// the walk and idle animations, the swing that ends in a strike, and the
// beam between the two.
#include "play/play.h"

namespace {

// A cell 1/8 wide and 1/8 high of the player sheet.
void SetPlayerCell(float u, float v) { SetQuadCell(g_PlayerQuad, u, v, u + 0.125f, v + 0.125f); }

// A swing start clears every direction, both buttons and Start, so a held
// arrow must be pressed anew to move again; End stays.
void ClearForSwing(InputState& r) {
  r.Left = 0;
  r.Right = 0;
  r.Up = 0;
  r.Down = 0;
  r.Button1 = 0;
  r.Button2 = 0;
  r.Start = 0;
}

}  // namespace

void PlayHandleInput() {
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    InputState& r = g_Input[i];
    // The limits read the quads as drawn in the previous frame.
    if (r.Up != 0 && g_PartQuad.v[0].y > 125.0f) {
      r.Down = 0;
      r.Start = 0;
      g_PartDY -= static_cast<float>(g_MoveStep);
      g_Idle = 0;
      g_StillCount = 0;
    }
    if (r.Down != 0 && g_PartQuad.v[0].y < 400.0f) {
      r.Up = 0;
      r.Start = 0;
      g_PartDY += static_cast<float>(g_MoveStep);
      g_Idle = 0;
      g_StillCount = 0;
    }
    if (r.Left != 0 && g_PlayerQuad.v[0].x > 210.0f) {
      r.Right = 0;
      r.Start = 0;
      g_PlayerDX -= static_cast<float>(g_MoveStep);
      g_WalkRow = 0.0f;
      AnimatePlayerWalk();
      g_Idle = 0;
      g_StillCount = 0;
    }
    if (r.Right != 0 && g_PlayerQuad.v[0].x < 535.0f) {
      r.Left = 0;
      r.Start = 0;
      g_PlayerDX += static_cast<float>(g_MoveStep);
      g_WalkRow = 0.125f;
      g_Idle = 0;
      g_StillCount = 0;
      AnimatePlayerWalk();
    }
    if (r.Button1 & 0x80) {
      ClearForSwing(r);
      g_SwingRow = 0.375f;
      g_SwingAnim = 1;
      g_Idle = 0;
      g_StillCount = 0;
      PlayEffect(4);
    }
    if (r.Button2 & 0x80) {
      ClearForSwing(r);
      g_SwingRow = 0.25f;
      g_SwingAnim = 2;
      g_Idle = 0;
      g_StillCount = 0;
      PlayEffect(4);
    }
    if (g_KeyState[VK_F1] & 0x80) g_FrameNo = 0;
    if (g_KeyState[VK_F2] & 0x80) {
      if (g_Stage == 0)
        g_FrameNo = 26;
      else if (g_Stage == 1)
        g_FrameNo = 28;
      else if (g_Stage == 2)
        g_FrameNo = 30;
    }
  }
}

void AnimatePlayerWalk() {
  if (g_Now - g_WalkTime < 120) return;
  SetQuadCell(g_PlayerQuad, static_cast<float>(g_WalkFrame + 1) / 8.0f, g_WalkRow,
              static_cast<float>(g_WalkFrame + 2) / 8.0f, g_WalkRow + 0.125f);
  ++g_WalkFrame;
  // Footsteps twice per cycle.
  if (g_WalkFrame == 3 || g_WalkFrame == 6) PlayEffect(3);
  if (g_WalkFrame > 6) g_WalkFrame = 0;
  g_WalkTime = g_Now;
}

void AnimatePlayerIdle() {
  const InputState& r = g_Input[g_PlayDevice];
  if (r.Up == 0 && r.Down == 0 && r.Right == 0 && r.Left == 0 && r.Button1 == 0) {
    if (g_Idle == 0) {
      SetPlayerCell(0.0f, 0.75f);
      ++g_StillCount;
    }
    if (g_StillCount == 200) g_Idle = 1;
  } else {
    g_StillCount = 0;
    g_Idle = 0;
  }
  if (g_Idle == 1 && g_IdleNow - g_IdleTime >= 300) {
    SetPlayerCell(static_cast<float>(g_IdleFrame) / 8.0f, 0.75f);
    if (++g_IdleFrame > 2) g_IdleFrame = 0;
    g_IdleTime = g_IdleNow;
  }
}

void UpdatePlayerSwing() {
  if (g_SwingAnim == 0) {
    DrawPlayer();
    return;
  }
  if (g_SwingNow == g_SwingTime) return;
  SetPlayerCell(static_cast<float>(g_SwingFrame) / 8.0f, g_SwingRow);
  DrawPlayerSwing();
  if (++g_SwingSubstep > 2) {
    g_SwingFrame += 2;
    g_SwingSubstep = 0;
  }
  // The ninth step ends the animation and starts the strike.
  if (g_SwingFrame > 5) {
    g_SwingFrame = 0;
    g_Swing = g_SwingAnim;
    g_SwingAnim = 0;
  }
  g_SwingTime = g_SwingNow;
}

void DrawSwingBeam() {
  SpriteVertex* v = g_BeamQuad.v;
  float left = 410.0f + g_PlayerDX;
  float right = 442.0f + g_PlayerDX;
  float bottom = 257.0f + g_PartDY;
  v[0].x = left;
  v[0].y = 120.0f;
  v[1].x = right;
  v[1].y = 120.0f;
  v[2].x = right;
  v[2].y = bottom;
  v[3].x = left;
  v[3].y = bottom;
  DrawQuadAdditive(g_BeamQuad, 9);
}
