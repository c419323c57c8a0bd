// The retry countdown: "RETRY?" counts whole seconds down over a scrolling
// background, each Start takes a second off, and when the count runs out
// the game-over words drop in one glyph each, bounce on a floor line and
// spread into a row. The scene never leaves by itself: only Escape ends it.
#include <cstdio>

#include "shell/shell.h"

int g_RetrySeconds;     // seconds left; the number shown
int g_RetryHundredths;  // steps left in the current second, 99 down to 0
DWORD g_RetryTick;      // time of the last countdown step
int g_RetryGameOver;    // 1 once the count has run out (never reset)
int g_RetryDevice;      // the device whose record is read
float g_RetryTileX[4];
float g_RetryTileY[4];
float g_RetryGlyphX[7];   // left edge of each glyph
float g_RetryGlyphY;      // top edge of the glyph row
float g_RetryFallSpeed;   // pixels per frame, downwards positive
float g_RetrySpreadStep;  // sideways step of a glyph per frame

// extern: a const table would otherwise stay inside this file.
extern const char* const g_GameOverGlyphs[7];
const char* const g_GameOverGlyphs[7] = {"げ", "～", "む", "お", "～", "ば", "～"};

constexpr float kRetryFloorY = 240.0f;

static float RetryGlyphTarget(int k) { return 60.0f + 80.0f * static_cast<float>(k); }

void RetryCountdownSetTileQuad(float x, float y) {
  g_ScreenQuad.v[0].x = x;
  g_ScreenQuad.v[0].y = y;
  g_ScreenQuad.v[1].x = x + 640.0f;
  g_ScreenQuad.v[1].y = y;
  g_ScreenQuad.v[2].x = x + 640.0f;
  g_ScreenQuad.v[2].y = y + 480.0f;
  g_ScreenQuad.v[3].x = x;
  g_ScreenQuad.v[3].y = y + 480.0f;
}

void RetryCountdownInit(HWND hwnd) {
  g_Device->SetVertexShader(kSpriteFvf);
  LoadTexturePlain(hwnd, 0, "img/back/score_back.png");
  SetSpriteRenderStates();
  for (float& x : g_RetryGlyphX) x = 300.0f;
  g_RetryGlyphY = 0.0f;
  g_RetrySpreadStep = 0.6f;
  g_RetryFallSpeed = 1.0f;
  static const float kTileX[4] = {0, 640, 640, 0};
  static const float kTileY[4] = {0, 0, 480, 480};
  for (int i = 0; i < 4; ++i) {
    g_RetryTileX[i] = kTileX[i];
    g_RetryTileY[i] = kTileY[i];
  }
  g_RetryTick = g_Now;
  g_RetrySeconds = 11;
  g_RetryHundredths = 0;
  ClearInputButtons();
  g_FrameNo = 35;
}

static void RetryCountdownScrollTiles() {
  for (int i = 0; i < 4; ++i) {
    g_RetryTileX[i] -= 1.0f;
    g_RetryTileY[i] += 1.0f;
  }
  // Each rule over all four tiles before the next, so the tiles keep
  // covering the screen without a gap.
  for (float& x : g_RetryTileX)
    if (x < -640.0f) x = 639.0f;
  for (float& x : g_RetryTileX)
    if (x > 639.0f) x = -640.0f;
  for (float& y : g_RetryTileY)
    if (y < -480.0f) y = 480.0f;
  for (float& y : g_RetryTileY)
    if (y > 480.0f) y = -479.0f;
  for (int i = 0; i < 4; ++i) {
    RetryCountdownSetTileQuad(g_RetryTileX[i], g_RetryTileY[i]);
    DrawQuad(g_ScreenQuad, 0);
  }
}

static void RetryCountdownGlyphStep() {
  g_RetryFallSpeed += 0.2f;
  g_RetryGlyphY += g_RetryFallSpeed;
  if (g_RetryGlyphY > kRetryFloorY) {
    g_RetryFallSpeed = g_RetryFallSpeed * -0.82f;
    g_RetryGlyphY = kRetryFloorY;
  }
  // The row spreads only while it is in the air.
  if (g_RetryGlyphY < kRetryFloorY) {
    for (int k = 0; k < 3; ++k)
      if (g_RetryGlyphX[k] > RetryGlyphTarget(k)) g_RetryGlyphX[k] -= g_RetrySpreadStep;
    for (int k = 3; k < 7; ++k)
      if (g_RetryGlyphX[k] < RetryGlyphTarget(k)) g_RetryGlyphX[k] += g_RetrySpreadStep;
  }
  for (int k = 0; k < 7; ++k)
    PrintText(g_GameOverGlyphs[k], static_cast<int>(g_RetryGlyphX[k]), static_cast<int>(g_RetryGlyphY), 0xFF000000);
}

void RetryCountdownRun(HWND) {
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
  RetryCountdownScrollTiles();

  if (g_Now - g_RetryTick >= 10) {
    g_RetryTick = g_Now;
    g_RetryHundredths -= 1;
  }
  if (g_RetryHundredths <= 0) {
    g_RetryHundredths = 99;
    g_RetrySeconds -= 1;
  }
  if (g_RetrySeconds <= 0) {
    g_RetrySeconds = 0;
    g_RetryGameOver = 1;
    g_RetryHundredths = 0;
  }
  // The device index is never written; a bad one falls back to the first.
  int device = g_RetryDevice >= 0 && g_RetryDevice < kMaxInputDevices ? g_RetryDevice : 0;
  InputState& in = g_Input[device];
  if (in.Start != 0) {
    in.Start = 0;
    g_RetrySeconds -= 1;
  }
  if (in.Button1 != 0) in.Button1 = 0;

  if (g_RetryGameOver == 0) {
    char text[32];
    std::snprintf(text, sizeof(text), "RETRY?     %2d", g_RetrySeconds);
    PrintText(text, 200, 240, 0xFF000000);
  } else {
    RetryCountdownGlyphStep();
  }
}
