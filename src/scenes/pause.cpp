// The pause screen: one full-screen picture; Space goes to the title. The
// three-item cursor (retry, title, exit) and its pointer are kept here but
// the run does not call them.
#include "shell/shell.h"

int g_PauseCursor;      // item 0 to 2
DWORD g_PauseLastMove;  // g_Now of the last cursor move
float g_PausePointerY;  // pointer offset from y 195: 0, 40 or 80

constexpr DWORD kPauseMoveMs = 300;

void PauseInit(HWND hwnd) {
  g_Device->SetVertexShader(kSpriteFvf);
  LoadTexturePlain(hwnd, 0, "img/char/bback.png");
  LoadTexturePlain(hwnd, 1, "img/pause.png");
  LoadTexturePlain(hwnd, 2, "img/gamegamen.png");
  LoadTexturePlain(hwnd, 3, "img/moji/retry.png");
  LoadTexturePlain(hwnd, 4, "img/moji/Title.png");
  LoadTexturePlain(hwnd, 5, "img/moji/Exit.png");
  LoadTexturePlain(hwnd, 6, "img/pointer.png");
  SetSpriteRenderStates();
  ClearInputButtons();
  g_PausePointerY = 0;
  g_PauseCursor = 0;
  g_PauseLastMove = 0;
  g_FrameNo = 21;
}

void PauseHandleInput() {
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    const InputState& in = g_Input[i];
    if (g_Now - g_PauseLastMove >= kPauseMoveMs) {
      // Up, Down, Left (as Up), Right (as Down): the first that can move acts.
      bool canUp = g_PauseCursor > 0, canDown = g_PauseCursor < 2;
      bool up = false, down = false;
      if (in.Up != 0 && canUp) {
        up = true;
      } else if (in.Down != 0 && canDown) {
        down = true;
      } else if (in.Left != 0 && canUp) {
        up = true;
      } else if (in.Right != 0 && canDown) {
        down = true;
      }
      if (up) {
        g_PausePointerY -= 40.0f;
        g_PauseCursor -= 1;
        g_PauseLastMove = g_Now;
      } else if (down) {
        g_PausePointerY += 40.0f;
        g_PauseCursor += 1;
        g_PauseLastMove = g_Now;
      }
    }
    if (in.Start != 0) {
      static const std::uint8_t kPauseChoice[3] = {2, 0, 20};  // play anew, title, this screen again
      if (g_PauseCursor >= 0 && g_PauseCursor <= 2) g_FrameNo = kPauseChoice[g_PauseCursor];
      return;
    }
  }
}

void PauseDrawPointer() { PauseDrawSprite(16, 16, 230, 195.0f + g_PausePointerY, 6); }

void PauseRun(HWND) {
  PauseDrawSprite(320, 240, 320, 240, 0);
  if (g_KeyState[VK_SPACE] & 0x80) g_FrameNo = 0;
}
