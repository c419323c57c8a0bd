// The stage-clear screen: one full-screen picture and a prompt; Start on any
// device goes to the title. It draws with whatever states the scene before
// it left, and keeps g_ScreenQuad's colours and cells.
#include "shell/shell.h"

void ClearInit(HWND hwnd) {
  LoadTexturePlain(hwnd, 0, "img/clear.png");
  OutputDebugStringA("ClearInit通過\n");
  ClearInputButtons();
  // Red stands behind the picture in the first frame only; later frames
  // show the frame step's white.
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
  PlaceQuad(g_ScreenQuad, g_UnitQuad, 320, 240, 320, 240);
  g_Device->SetTexture(0, g_Texture[0]);
  g_FrameNo = 9;
}

void ClearRun(HWND) {
  // The init's binding stays in force: nothing else here binds a texture.
  g_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, g_ScreenQuad.v, sizeof(SpriteVertex));
  PrintText("   クリア画面\nPUSH ENTER", 200, 0, 0xFF00FF00);
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    if (g_Input[i].Start != 0) {
      g_FrameNo = 0;
      OutputDebugStringA("Clear画面でEnterが押されました。\n");
    }
  }
}
