// Small pieces of the play file: one particle of a burst, the digit drawers
// of the number picture and the input step of the retry menu.
#include "play/play.h"

void DrawParticle(int kind, float x, float y, int alpha) {
  SpriteQuad& q = g_ParticleQuads[kind];
  q.v[0].x = x;
  q.v[0].y = y;
  q.v[1].x = x + 16.0f;
  q.v[1].y = y;
  q.v[2].x = x + 16.0f;
  q.v[2].y = y + 16.0f;
  q.v[3].x = x;
  q.v[3].y = y + 16.0f;
  // Drawn additively, so the brightness is the alpha.
  SetQuadColor(q, static_cast<D3DCOLOR>(alpha & 0xFF) * 0x01010101u);
  DrawQuadAdditive(q, 9);
}

void DrawDigit(float x, float y, int n) {
  PlaceQuad(g_BannerQuads[n], g_UnitQuad, 16.0f, 16.0f, x, y);
  DrawQuad(g_BannerQuads[n], 8);
}

int CharToDigit(char c) { return static_cast<int>(c) - 48; }

void DrawDigitChar(int d) {
  // The number picture holds one row of five digit cells; 5 to 9 reuse its
  // columns (no step draws digits).
  int column = d < 5 ? d : d - 5;
  float u = static_cast<float>(column) / 8.0f;
  SpriteVertex* v = g_BannerQuads[d].v;
  v[0].u = u;
  v[3].u = u;
  v[1].u = u + 0.125f;
  v[2].u = u + 0.125f;
  v[0].v = 0.0f;
  v[1].v = 0.0f;
  v[2].v = 0.125f;
  v[3].v = 0.125f;
  DrawDigit(200.0f, 200.0f, d);
}

void DrawDigitString(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) DrawDigitChar(CharToDigit(*p));
}

void RetryMenuHandleInput(HWND hwnd) {
  for (int i = 0; i < g_InputDeviceCount; ++i) {
    const InputState& r = g_Input[i];
    if (g_Now - g_WalkTime >= 300) {
      int step = 0;
      if (r.Up != 0 && g_RetryMenuItem > 0)
        step = -1;
      else if (r.Down != 0 && g_RetryMenuItem < 2)
        step = 1;
      else if (r.Left != 0 && g_RetryMenuItem > 0)
        step = -1;
      else if (r.Right != 0 && g_RetryMenuItem < 2)
        step = 1;
      if (step != 0) {
        g_RetryMenuItem += step;
        g_RetryMenuPointerY += 5.0f * static_cast<float>(step);
        g_WalkTime = g_Now;
      }
    }
    if (r.Start != 0) {
      if (g_RetryMenuItem == 0)
        g_FrameNo = 2;
      else if (g_RetryMenuItem == 1)
        g_FrameNo = 0;
      else if (g_RetryMenuItem == 2)
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return;
    }
  }
}
