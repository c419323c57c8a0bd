// The second logo screen, after the first logo and after the staff roll: a
// picture fading in from white and out again over 170 frames to its jingle;
// Button1 on any device skips to the prologue.
#include "shell/shell.h"

int g_SecondLogoAlpha;     // opacity of the picture, 0 to 255 in steps of 3
int g_SecondLogoStep = 3;  // +3 while fading in, -3 while fading out

static D3DCOLOR SecondLogoFadeColor(int alpha) { return (static_cast<D3DCOLOR>(alpha & 0xFF) << 24) | 0x00FFFFFF; }

void SecondLogoInit(HWND hwnd) {
  SetSpriteRenderStates();
  LoadTexturePlain(hwnd, 0, "img/back/ulo3.png");
  LoadSegment(0, "music/BGM/logo/logo01.wav", false);
  LoadSegment(1, "music/BGM/logo/logo02.wav", false);
  g_BgmCounter = 0;
  g_SecondLogoAlpha = 0;
  g_SecondLogoStep = 3;
  ResetSpriteQuads();
  g_FrameNo = 11;
}

void SecondLogoRun(HWND hwnd) {
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
  if (g_BgmCounter++ == 0) PlayMusic(1);

  // The colour is taken before the step, so the first frame draws alpha 0
  // and the level meets 255 in exactly one frame.
  SetQuadColor(g_ScreenQuad, SecondLogoFadeColor(g_SecondLogoAlpha));
  if (g_SecondLogoAlpha >= 255) g_SecondLogoStep = -g_SecondLogoStep;
  g_SecondLogoAlpha += g_SecondLogoStep;
  SecondLogoDrawSprite(170, 100, 320, 240, 0);

  if (g_SecondLogoAlpha <= 0) {
    SetQuadColor(g_ScreenQuad, 0xFFFFFFFF);
    StopAllMusic();
    g_FrameNo = 22;
  }
  // Checked after the fade end, so a press in that very frame still skips.
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    if (g_Input[i].Button1 != 0) {
      SetQuadColor(g_ScreenQuad, 0xFFFFFFFF);
      StopAllMusic();
      g_FrameNo = 22;
    }
  }
}
