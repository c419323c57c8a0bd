// The staff roll after the ending: the 640 x 2100 credits rise over black at
// half a pixel per frame, stop near their end and stay until Button1 on the
// first device; then the second logo follows.
#include "shell/shell.h"

float g_StaffScroll;  // how far the credits have risen, in pixels
float g_StaffSpeed;   // pixels per frame; 0 once the roll has stopped
int g_StaffDevice;    // the device whose Button1 ends the roll: the first

constexpr float kStaffStopScroll = 2060.0f;

// One 640 x 1050 half of the credits, centred at (320, cy - scroll), with the
// given texture coordinates at its corners (top-left, top-right,
// bottom-right, bottom-left).
void StaffRollDrawStrip(float cy, float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3) {
  PlaceQuad(g_ScreenQuad, g_UnitQuad, 320.0f, 525.0f, 320.0f, cy - g_StaffScroll);
  SpriteVertex* v = g_ScreenQuad.v;
  v[0].u = u0;
  v[0].v = v0;
  v[1].u = u1;
  v[1].v = v1;
  v[2].u = u2;
  v[2].v = v2;
  v[3].u = u3;
  v[3].v = v3;
  DrawQuad(g_ScreenQuad, 0);
}

void StaffRollInit(HWND hwnd) {
  SetSpriteRenderStates();
  LoadTexturePlain(hwnd, 0, "img/back/staff.png");
  ClearInputButtons();  // a press held from the ending must not end the roll
  StopAllMusic();
  LoadSegment(0, "music/BGM/staff/01.mid", true);
  g_BgmCounter = 0;
  g_StaffScroll = 0.0f;
  g_StaffSpeed = 0.5f;
  // The quads keep what the ending left: g_ScreenQuad is still white.
  g_FrameNo = 33;
}

void StaffRollRun(HWND hwnd) {
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  if (g_BgmCounter++ == 0) PlayMusic(0);

  StaffRollDrawStrip(1050.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f);
  StaffRollDrawStrip(2100.0f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f);
  g_StaffScroll += g_StaffSpeed;
  if (g_StaffScroll >= kStaffStopScroll) g_StaffSpeed = 0.0f;

  // Only the first device ends the roll; the music plays on until the second
  // logo's jingle replaces it.
  InputState& input = g_Input[g_StaffDevice];
  if (input.Button1 & 0x80) {
    input.Button1 = 0;
    g_FrameNo = 10;
  }
}
