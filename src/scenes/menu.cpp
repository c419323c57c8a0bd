// The menu screen: a level row, a high-score row and an exit row, with a
// pointer that Up and Down move between the rows; Button1 on the level row
// moves it into the column of level labels, where Left and Right move it.
// Button2 of the first device puts everything back; Space goes to the title.
#include "shell/shell.h"

int g_MenuRow;           // 0 level row, 1 high-score row, 2 exit row
DWORD g_MenuRowTime;     // g_Now of the last row move
int g_MenuColumnMode;    // 1 while the pointer is in the level column
int g_MenuLevel;         // 0 easy, 1 normal, 2 hard
DWORD g_MenuColumnTime;  // g_Now of the last column move
float g_MenuPointerX;    // offset of the pointer from x 40
float g_MenuPointerY;    // offset of the pointer from y 50

constexpr DWORD kMenuMoveMs = 400;

void MenuInit(HWND hwnd) {
  g_Device->SetVertexShader(kSpriteFvf);
  LoadTexturePlain(hwnd, 0, "img/back/mainback.png");
  LoadTextureKeyed(hwnd, 1, "img/moji2/GameLv.png");
  LoadTextureKeyed(hwnd, 2, "img/moji2/easy.png");
  LoadTextureKeyed(hwnd, 3, "img/moji2/normal.png");
  LoadTextureKeyed(hwnd, 4, "img/moji2/hrad.png");
  LoadTextureKeyed(hwnd, 5, "img/moji2/Highscore.png");
  LoadTextureKeyed(hwnd, 9, "img/back/pointer.png", kKeyWhite);
  LoadTextureKeyed(hwnd, 6, "img/moji2/exit.png");
  SetSpriteRenderStates();
  // Loaded for a menu tune that is never started.
  LoadSegment(31, "mid/menu.mid", true);
  g_BgmCounter = 0;
  ClearInputButtons();
  g_MenuPointerX = 0;
  g_MenuPointerY = 0;
  g_MenuRow = 0;
  // Zero lets the first move through at once.
  g_MenuRowTime = 0;
  g_FrameNo = 17;
}

void MenuHandleInput(HWND) {
  // Device 0's record is read even when no device exists (it is all zero).
  if (g_Input[0].Button2 != 0) {
    g_MenuColumnMode = 0;
    g_MenuPointerX = 0;
    g_MenuPointerY = 0;
    g_MenuRow = 0;
    g_MenuLevel = 0;
  }

  if (g_MenuColumnMode == 0) {
    for (int i = 0; i < g_InputDeviceCount; ++i) {
      InputState& in = g_Input[i];
      if (g_Now - g_MenuRowTime >= kMenuMoveMs) {
        if (in.Up != 0 && g_MenuRow > 0) {
          g_MenuRowTime = g_Now;
          g_MenuPointerY -= g_MenuRow == 1 ? 50.0f : 330.0f;
          g_MenuRow -= 1;
        } else if (in.Down != 0 && g_MenuRow < 2) {
          g_MenuRowTime = g_Now;
          g_MenuPointerY += g_MenuRow == 1 ? 330.0f : 50.0f;
          g_MenuRow += 1;
        }
      }
      if (in.Button1 != 0) {
        switch (g_MenuRow) {
          case 0:
            g_MenuPointerX += 180.0f;
            in.Button1 = 0;
            g_MenuColumnMode += 1;
            break;
          case 1:
            g_FrameNo = 16;  // no high-score screen: the menu starts again
            break;
          case 2: g_FrameNo = 0; break;
          default: break;
        }
        return;
      }
    }
  }

  if (g_MenuColumnMode == 1) {
    for (int i = 0; i < g_InputDeviceCount; ++i) {
      const InputState& in = g_Input[i];
      if (g_Now - g_MenuColumnTime < kMenuMoveMs) continue;
      if (in.Left != 0 && g_MenuLevel > 0) {
        g_MenuColumnTime = g_Now;
        g_MenuPointerX -= g_MenuLevel == 1 ? 120.0f : 155.0f;
        g_MenuLevel -= 1;
      } else if (in.Right != 0 && g_MenuLevel < 2) {
        g_MenuColumnTime = g_Now;
        g_MenuPointerX += g_MenuLevel == 1 ? 155.0f : 120.0f;
        g_MenuLevel += 1;
      }
    }
  }
}

void MenuDrawPointer() { MenuDrawSprite(16, 16, 40.0f + g_MenuPointerX, 50.0f + g_MenuPointerY, 9); }

void MenuRun(HWND hwnd) {
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
  MenuDrawSprite(320, 240, 320, 240, 0);
  MenuDrawSprite(64, 16, 130, 50, 1);
  MenuDrawSprite(40, 16, 280, 50, 2);
  MenuDrawSprite(56, 16, 420, 50, 3);
  MenuDrawSprite(40, 16, 560, 50, 4);
  MenuDrawSprite(72, 16, 140, 100, 5);
  MenuDrawSprite(40, 16, 100, 430, 6);
  MenuHandleInput(hwnd);
  MenuDrawPointer();
  // Last, so it wins over a choice made in the same frame.
  if (g_KeyState[VK_SPACE] & 0x80) g_FrameNo = 0;
}
