// The prologue: the story's premise rises slowly over the background to its
// own music; near its end the background fades into black and the title
// follows. Button1 on any device skips to the title at once.
#include "shell/shell.h"

float g_PrologueScroll;  // how far the picture has risen, in pixels
int g_PrologueFade;      // alpha of the background and the black layer in the end fade

// The 600 x 1000 picture, its top edge at 500 - scroll.
void PrologueDrawPicture() {
  PlaceQuad(g_PrologueQuad, g_UnitQuad2, 300.0f, 500.0f, 320.0f, 1000.0f - g_PrologueScroll);
  DrawQuad(g_PrologueQuad, 1);
}

void PrologueInit(HWND hwnd) {
  SetSpriteRenderStates();
  LoadTexturePlain(hwnd, 0, "img/back/mainback.png");
  LoadTexturePlain(hwnd, 2, "img/char/black.png");
  LoadTextureKeyed(hwnd, 1, "img/char/op.png");
  // A skip press from the logo must not skip the prologue as well.
  for (int i = 0; i < g_InputDeviceCount; ++i) g_Input[i].Button1 = 0;
  LoadSegment(0, "music/BGM/speak/op01.mid", true);
  g_BgmCounter = 0;
  g_PrologueScroll = 0.0f;
  g_PrologueFade = 255;
  ResetSpriteQuads();
  g_FrameNo = 23;
}

void PrologueRun(HWND hwnd) {
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  if (g_BgmCounter++ == 0) PlayMusic(0);

  PrologueDrawSprite(320, 240, 320, 240, 0);
  PrologueDrawSprite(320, 240, 320, 240, 2);
  g_PrologueScroll += 0.4f;
  PrologueDrawPicture();

  // The faded colours show from the next frame on: the layers are drawn
  // before this step.
  if (g_PrologueScroll > 1450.0f) {
    g_PrologueFade -= 3;
    SetQuadColor(g_ScreenQuad, (static_cast<D3DCOLOR>(g_PrologueFade & 0xFF) << 24) | 0x00FFFFFF);
    if (g_PrologueFade <= 0) {
      StopAllMusic();
      g_FrameNo = 0;
    }
  }
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    if (g_Input[i].Button1 != 0) {
      SetQuadColor(g_ScreenQuad, 0xFFFFFFFF);
      StopAllMusic();
      g_FrameNo = 0;
    }
  }
}
