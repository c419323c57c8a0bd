// The title menu: background, title picture, the labels "PROLOGUE", "PLAY"
// and "EXIT", and an animated pointer moved with Up and Down and confirmed
// with Button1.
#include "shell/shell.h"

int g_TitleCursor;         // 0 "PROLOGUE", 1 "PLAY", 2 "EXIT"
float g_TitlePointerY;     // 30 + 40 * cursor
DWORD g_TitleLastMove;     // g_Now at the last cursor step
DWORD g_TitleNow;          // the clock as the run read it this frame
DWORD g_TitleAnimTime;     // last pointer animation step; kept across visits
int g_TitleAnimFrame;      // pointer cell, 0 or 1; kept across visits
int g_TitleEnterCount;     // frames in which a confirmation was acted on
int g_TitlePlayDelay;      // frames since "PLAY" was confirmed, 0 = not yet
int g_TitlePrologueDelay;  // the same for "PROLOGUE"
ID3DXFont* g_TitleFont;
char g_TitleTextBuf[1024];  // as large as wsprintfA may write

constexpr int kTitleDelayFrames = 70;
constexpr DWORD kTitleCursorStepMs = 300;
constexpr DWORD kTitlePointerAnimMs = 200;

void TitleDrawPointer() {
  PlaceQuad(g_StaticQuads[0], g_UnitQuad, 16.0f, 16.0f, 250.0f, 245.0f + g_TitlePointerY);
  DrawQuad(g_StaticQuads[0], 2);
}

void TitleHandleInput(HWND hwnd) {
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    InputState& s = g_Input[i];
    // One timer for every device: at most one step per 300 ms, and a held
    // arrow steps again once the period has passed.
    if (g_Now - g_TitleLastMove >= kTitleCursorStepMs) {
      if (s.Up != 0 && g_TitleCursor > 0) {
        g_TitleLastMove = g_Now;
        g_TitlePointerY -= 40.0f;
        g_TitleCursor -= 1;
        PlayEffect(2);
      } else if (s.Down != 0 && g_TitleCursor < 2) {
        g_TitleLastMove = g_Now;
        g_TitlePointerY += 40.0f;
        g_TitleCursor += 1;
        PlayEffect(2);
      }
    }
    // Button1 is left set: a held button confirms again every frame, which
    // shortens the delay.
    if (s.Button1 != 0) {
      if (g_TitleEnterCount == 0) PlayEffect(3);
      ++g_TitleEnterCount;
      switch (g_TitleCursor) {
        case 0: g_TitlePrologueDelay += 1; break;
        case 1:
          g_Stage = 0;
          g_TitlePlayDelay += 1;
          break;
        case 2:
          StopAllMusic();
          PostMessageA(hwnd, WM_CLOSE, 0, 0);
          break;
      }
      return;  // the first device with Button1 decides
    }
  }
}

void TitleInit(HWND hwnd) {
  SetSpriteRenderStates();
  LoadTexturePlain(hwnd, 0, "img/back/mainback.png");
  LoadTextureKeyed(hwnd, 1, "img/back/title.png", kKeyBlack);
  LoadTextureKeyed(hwnd, 2, "img/char/part01.png");
  ClearInputButtons();  // Up and Down keep their values
  g_TitlePointerY = 30.0f;
  g_TitleCursor = 0;
  g_TitleLastMove = 0;
  SetQuadColor(g_ScreenQuad, 0xFFFFFFFF);
  MakeFont(&g_TitleFont, kPopFace, 20, 35);
  LoadSegment(0, "music/BGM/start/01.mid", true);
  LoadSegment(1, "music/BGM/start/02.mid", true);
  LoadSegment(2, "music/SE/cursor.wav", false);
  LoadSegment(3, "music/SE/enter.wav", false);
  g_BgmCounter = 0;
  g_TitleEnterCount = 0;
  g_TitlePlayDelay = 0;
  g_TitlePrologueDelay = 0;
  ResetSpriteQuads();
  g_FrameNo = 1;
}

void TitleRun(HWND hwnd) {
  g_TitleNow = timeGetTime();
  if (g_BgmCounter++ == 0) PlayMusic(1);

  TitleDrawSprite(320, 240, 320, 240, 0);
  TitleDrawSprite(250, 100, 320, 120, 1);
  static const struct {
    const char* text;
    int y;
  } kLabels[] = {{"PROLOGUE", 260}, {"PLAY", 300}, {"EXIT", 340}};
  for (const auto& label : kLabels) {
    wsprintfA(g_TitleTextBuf, label.text);
    PrintTextWithFont(g_TitleFont, g_TitleTextBuf, 290, label.y, 0xFF000000);
  }

  // The pointer's two cells alternate by the clock, not by frames.
  if (g_TitleNow - g_TitleAnimTime >= kTitlePointerAnimMs) {
    const float u = g_TitleAnimFrame / 16.0f;
    SpriteVertex* v = g_StaticQuads[0].v;
    v[0].u = u;
    v[1].u = u + 1.0f / 16.0f;
    v[2].u = u + 1.0f / 16.0f;
    v[3].u = u;
    g_TitleAnimFrame += 1;
    if (g_TitleAnimFrame > 1) g_TitleAnimFrame = 0;
    g_TitleAnimTime = g_TitleNow;
  }

  // Both delays pass 70 in one frame only if both were confirmed; the
  // prologue, tested last, then stands.
  if (g_TitlePlayDelay >= 1 && g_TitlePlayDelay <= kTitleDelayFrames) {
    g_TitlePlayDelay += 1;
  } else if (g_TitlePlayDelay >= kTitleDelayFrames) {
    g_FrameNo = 24;
  }
  if (g_TitlePrologueDelay >= 1 && g_TitlePrologueDelay <= kTitleDelayFrames) {
    g_TitlePrologueDelay += 1;
  } else if (g_TitlePrologueDelay >= kTitleDelayFrames) {
    g_FrameNo = 22;
  }

  TitleHandleInput(hwnd);
  TitleDrawPointer();
}
