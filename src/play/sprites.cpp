// The drawers of the play field. Each one places one global quad, binds one
// play texture and draws it; the corners stay in the quad afterwards, and the
// object logic reads several of them as hit boxes, so where a sprite was last
// drawn is where its box stands.
#include "play/play.h"

SpriteQuad g_ObjectTestQuad;  // the test drawer's own quad; no reset touches it

namespace {

D3DCOLOR WhiteWithAlpha(int a) { return (static_cast<D3DCOLOR>(a & 0xFF) << 24) + 0xFFFFFFu; }
D3DCOLOR Grey(int a) { return static_cast<D3DCOLOR>(a & 0xFF) * 0x01010101u; }

void PlaceAndDraw(SpriteQuad& quad, float halfW, float halfH, float cx, float cy, int slot) {
  PlaceQuad(quad, g_UnitQuad, halfW, halfH, cx, cy);
  DrawQuad(quad, slot);
}

void PlaceAndDrawAdditive(SpriteQuad& quad, float halfW, float halfH, float cx, float cy, int slot) {
  PlaceQuad(quad, g_UnitQuad, halfW, halfH, cx, cy);
  DrawQuadAdditive(quad, slot);
}

void DrawBottomIconAt(float x) { PlaceAndDrawAdditive(g_BottomIconQuad, 32.0f, 32.0f, x, 440.0f, 9); }

}  // namespace

void DrawQuadAdditive(const SpriteQuad& quad, int slot) {
  g_Device->SetTexture(0, g_Texture[slot]);
  g_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  g_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.v, sizeof(SpriteVertex));
  g_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void PlayDrawBackground() { PlaceAndDraw(g_ScreenQuad, 320.0f, 240.0f, 320.0f, 240.0f, 0); }

void PlayDrawFade(int a, float halfW, float halfH, float cx, float cy) {
  PlaceQuad(g_FadeQuad, g_UnitQuad, halfW, halfH, cx, cy);
  SetQuadColor(g_FadeQuad, WhiteWithAlpha(a));
  DrawQuad(g_FadeQuad, 10);
}

void PlayDrawFrame() { PlaceAndDraw(g_ScreenQuad, 320.0f, 240.0f, 320.0f, 240.0f, 1); }

void DrawPlayer() { PlaceAndDraw(g_PlayerQuad, 60.0f, 60.0f, 420.0f + g_PlayerDX, 50.0f, 2); }

void DrawPlayerSwing() { PlaceAndDraw(g_PlayerQuad, 60.0f, 60.0f, 420.0f + g_PlayerDX, 50.0f, 2); }

void DrawObjectTest() { PlaceAndDraw(g_ObjectTestQuad, 32.0f, 32.0f, 420.0f, 400.0f, 3); }

void DrawPart() { PlaceAndDraw(g_PartQuad, 32.0f, 32.0f, 420.0f + g_PlayerDX, 250.0f + g_PartDY, 5); }

// One quad serves all seven icons: each call moves it to its own x.
void DrawBottomIcon1() { DrawBottomIconAt(250.0f); }
void DrawBottomIcon2() { DrawBottomIconAt(314.0f); }
void DrawBottomIcon3() { DrawBottomIconAt(378.0f); }
void DrawBottomIcon4() { DrawBottomIconAt(442.0f); }
void DrawBottomIcon5() { DrawBottomIconAt(506.0f); }
void DrawBottomIcon6() { DrawBottomIconAt(570.0f); }
void DrawBottomIcon7() { DrawBottomIconAt(634.0f); }

void DrawObject(float halfW, float halfH, float cx, float cy, int i) {
  PlaceAndDraw(g_ObjectQuads[i], halfW, halfH, cx, cy, 3);
}

void DrawObjectAura(float halfW, float halfH, float cx, float cy, int i) {
  PlaceAndDrawAdditive(g_AuraQuads[i], halfW, halfH, cx, cy, 9);
}

// The glow first, then the part cell laid over it, a little larger.
void DrawHitEffect(float halfW, float halfH, float cx, float cy, int i) {
  PlaceAndDrawAdditive(g_HitEffectQuads[i], halfW, halfH, cx, cy, 9);
  PlaceAndDraw(g_HitPartQuads[i], halfW + 5.0f, halfH + 5.0f, cx, cy, 5);
}

// The left-panel icon and the gauge bar are moved by the play logic itself.
void DrawStaticPart(int n) { DrawQuad(g_StaticQuads[n], 5); }
void DrawStaticGauge(int n) { DrawQuad(g_StaticQuads[n], 6); }

void RetryMenuDrawPointer() { PlaceAndDraw(g_ScreenQuad, 16.0f, 16.0f, 230.0f, 195.0f + g_RetryMenuPointerY, 15); }

void DrawBlock(float x, float y, int n) { PlaceAndDraw(g_BlockQuads[n], 16.0f, 16.0f, x, y, 5); }

void DrawTopCell(float x, float y, int n) { PlaceAndDraw(g_TopCellQuads[n], 16.0f, 16.0f, x, y, 5); }

void DrawNumberQuad(float halfW, float halfH, float cx, float cy, int n) {
  PlaceAndDraw(g_NumberQuads[n], halfW, halfH, cx, cy, 8);
}

void DrawBanner(int a, float halfW, float halfH, float cx, float cy, int n) {
  if (n == 4) {
    PlaceQuad(g_BannerQuads[4], g_UnitQuad, halfW, halfH, cx, cy);
    SetQuadColor(g_BannerQuads[4], WhiteWithAlpha(a));
  } else if (n == 5) {
    SpriteVertex* v = g_BannerQuads[5].v;
    float y = static_cast<float>(g_GameOverY);
    v[0].x = 156.0f;
    v[0].y = y - 148.0f;
    v[1].x = 444.0f;
    v[1].y = y - 148.0f;
    v[2].x = 444.0f;
    v[2].y = y - 52.0f;
    v[3].x = 156.0f;
    v[3].y = y - 52.0f;
    if (g_GameOverWait <= 0) {
      // Broken: fixed offsets on freshly set corners, so the shape holds.
      v[0].x += 30.0f;
      v[0].y -= 30.0f;
      v[1].x += 10.0f;
      v[1].y += 30.0f;
      v[2].x -= 30.0f;
      v[2].y += 30.0f;
      v[3].x -= 20.0f;
      v[3].y -= 30.0f;
      ++g_GameOverBreakFrames;
    }
  } else {
    // The intro label and the current stage's figure fade together.
    PlaceQuad(g_BannerQuads[n], g_UnitQuad, halfW, halfH, cx, cy);
    SetQuadColor(g_BannerQuads[0], Grey(a));
    if (g_Stage >= 0 && g_Stage <= 2) SetQuadColor(g_BannerQuads[1 + g_Stage], Grey(a));
  }
  DrawQuad(g_BannerQuads[n], 8);
}
