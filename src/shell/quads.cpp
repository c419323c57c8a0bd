// The shared sprite-quad tables, their start values and the quad drawers.
#include "shell/shell.h"

// Keeps the quads that scenes draw from, with their texture cells, colours and corner positions.
// ResetSpriteQuads has to run before any drawing: until then rhw, colour and the unit corners are
// all zero, so a placed quad collapses onto its centre. After that, PlaceQuad turns a unit square
// into pixel corners and DrawQuad binds a texture and submits the four vertices. The quads are
// shared and mutable, so a position or colour written for one draw stays until something
// overwrites it.
SpriteQuad g_PartQuad;
SpriteQuad g_TopCellQuads[20];
SpriteQuad g_NumberQuads[5];
SpriteQuad g_ObjectQuads[70];
SpriteQuad g_FlashQuads[70];
SpriteQuad g_FadeQuad;
SpriteVertex g_UnitQuad[4];
SpriteQuad g_ParticleQuads[10];
SpriteQuad g_BannerQuads[10];
SpriteVertex g_UnitQuad2[4];
SpriteQuad g_HitEffectQuads[70];
SpriteQuad g_FaceQuads[8];
SpriteQuad g_HitPartQuads[70];
SpriteQuad g_BlockQuads[20];
SpriteVertex g_UnitQuad3[4];
SpriteQuad g_PrologueQuad;
SpriteQuad g_PlayerQuad;
SpriteQuad g_ScreenQuad;
SpriteQuad g_BottomIconQuad;
SpriteQuad g_StaticQuads[10];
SpriteQuad g_AuraQuads[70];
SpriteQuad g_BeamQuad;

// PlaceQuad overwrites these three matrices on every call, so no value can be kept in them across
// it.
D3DXMATRIX g_MatScale;
D3DXMATRIX g_MatTrans;
D3DXMATRIX g_MatWork;

namespace {

// x 0, y 0, z 0, rhw 1, one colour in all four vertices.
void ResetQuad(SpriteQuad& q, D3DCOLOR color = 0xFFFFFFFF) {
  // u and v are left alone here, so an entry that is given no cell afterwards keeps its old one,
  // zero at startup.
  for (auto& v : q.v) {
    v.x = 0;
    v.y = 0;
    v.z = 0;
    // The vertices are already in screen space (D3DFVF_XYZRHW), and an equal rhw of 1 keeps the
    // texture mapping free of perspective.
    v.rhw = 1.0f;
    v.diffuse = color;
  }
}

void ResetQuad(SpriteQuad& q, float uA, float vA, float uB, float vB, D3DCOLOR color = 0xFFFFFFFF) {
  ResetQuad(q, color);
  SetQuadCell(q, uA, vA, uB, vB);
}

template <int N>
void ResetTable(SpriteQuad (&t)[N], float uA, float vA, float uB, float vB, D3DCOLOR color = 0xFFFFFFFF) {
  for (auto& q : t) ResetQuad(q, uA, vA, uB, vB, color);
}

void ResetUnit(SpriteVertex (&u)[4]) {
  // Screen y grows downward, so -1, -1 is the top-left corner and the order matches the fan order
  // of SpriteQuad. PlaceQuad reads nothing but x and y.
  u[0].x = -1;
  u[0].y = -1;
  u[1].x = 1;
  u[1].y = -1;
  u[2].x = 1;
  u[2].y = 1;
  u[3].x = -1;
  u[3].y = 1;
}

// The row of 20 cells: two ends around 18 middles (the top row and the blocks).
void ResetRow(SpriteQuad (&t)[20]) {
  ResetQuad(t[0], 0.0f, 0.875f, 0.0625f, 0.9375f);
  for (int i = 1; i <= 18; ++i) ResetQuad(t[i], 0.0625f, 0.875f, 0.125f, 0.9375f);
  ResetQuad(t[19], 0.375f, 0.875f, 0.4375f, 0.9375f);
}

// Only x, y, rhw, colour and cell: the depth of these quads is never written.
void ResetStatic(SpriteQuad& q, float l, float t, float r, float b, float uA, float vA, float uB, float vB) {
  q.v[0].x = l;
  q.v[0].y = t;
  q.v[1].x = r;
  q.v[1].y = t;
  q.v[2].x = r;
  q.v[2].y = b;
  q.v[3].x = l;
  q.v[3].y = b;
  for (auto& v : q.v) {
    v.rhw = 1.0f;
    v.diffuse = 0xFFFFFFFF;
  }
  SetQuadCell(q, uA, vA, uB, vB);
}

}  // namespace

void SetQuadCell(SpriteQuad& q, float uA, float vA, float uB, float vB) {
  // Nothing orders the two corners, so passing uA greater than uB mirrors the picture.
  q.v[0].u = uA;
  q.v[0].v = vA;
  q.v[1].u = uB;
  q.v[1].v = vA;
  q.v[2].u = uB;
  q.v[2].v = vB;
  q.v[3].u = uA;
  q.v[3].v = vB;
}

void SetQuadColor(SpriteQuad& q, D3DCOLOR color) {
  for (auto& v : q.v) v.diffuse = color;
}

void ResetSpriteQuads() {
  ResetQuad(g_PartQuad, 0.0f, 0.75f, 0.125f, 0.875f);
  ResetRow(g_TopCellQuads);
  for (auto& q : g_NumberQuads) ResetQuad(q);
  SetQuadCell(g_NumberQuads[0], 0.0f, 0.375f, 0.5f, 0.5f);
  SetQuadCell(g_NumberQuads[1], 0.0f, 0.5f, 0.5f, 0.625f);
  ResetTable(g_ObjectQuads, 0.0f, 0.0f, 0.125f, 0.125f);
  ResetTable(g_FlashQuads, 0.25f, 0.125f, 0.375f, 0.25f);
  ResetQuad(g_FadeQuad, 0.0f, 0.0f, 1.0f, 1.0f);
  ResetUnit(g_UnitQuad);
  for (auto& q : g_ParticleQuads) ResetQuad(q);
  SetQuadCell(g_ParticleQuads[0], 0.0f, 0.0f, 0.03125f, 0.03125f);
  SetQuadCell(g_ParticleQuads[1], 0.03125f, 0.0f, 0.0625f, 0.03125f);
  for (auto& q : g_BannerQuads) ResetQuad(q);
  SetQuadCell(g_BannerQuads[0], 0.0f, 0.8125f, 0.625f, 1.0f);
  SetQuadCell(g_BannerQuads[1], 0.625f, 0.8125f, 0.75f, 1.0f);
  SetQuadCell(g_BannerQuads[2], 0.75f, 0.8125f, 0.875f, 1.0f);
  SetQuadCell(g_BannerQuads[3], 0.875f, 0.8125f, 1.0f, 1.0f);
  SetQuadCell(g_BannerQuads[4], 0.0f, 0.625f, 0.625f, 0.8125f);
  SetQuadCell(g_BannerQuads[5], 0.5f, 0.25f, 1.0f, 0.4375f);
  ResetUnit(g_UnitQuad2);
  // The colour is ARGB: alpha 0x96 is 150 of 255, and white leaves the texture's own colours
  // unchanged.
  ResetTable(g_HitEffectQuads, 0.0f, 0.5f, 0.125f, 0.625f, 0x96FFFFFF);
  // Both groups of four get the same quarters, because the left and right faces differ by texture
  // slot. Entry 6 has the same cell as entry 2.
  for (int i = 0; i < 8; i += 4) {
    ResetQuad(g_FaceQuads[i + 0], 0.0f, 0.0f, 0.5f, 0.5f);
    ResetQuad(g_FaceQuads[i + 1], 0.5f, 0.0f, 1.0f, 0.5f);
    ResetQuad(g_FaceQuads[i + 2], 0.0f, 0.5f, 0.5f, 1.0f);
    ResetQuad(g_FaceQuads[i + 3], 0.5f, 0.5f, 1.0f, 1.0f);
  }
  ResetTable(g_HitPartQuads, 0.0f, 0.375f, 0.125f, 0.5f);
  ResetRow(g_BlockQuads);
  ResetUnit(g_UnitQuad3);
  ResetQuad(g_PrologueQuad, 0.0f, 0.0f, 1.0f, 1.0f);
  ResetQuad(g_PlayerQuad, 0.0f, 0.75f, 0.125f, 0.875f);
  ResetQuad(g_ScreenQuad, 0.0f, 0.0f, 1.0f, 1.0f);
  ResetQuad(g_BottomIconQuad, 0.0f, 0.25f, 0.625f, 0.375f);
  // These corners are already pixels, here a 32 by 32 square, so the quad can be drawn without
  // PlaceQuad.
  ResetStatic(g_StaticQuads[0], 25, 225, 57, 257, 0.0f, 0.9375f, 0.0625f, 1.0f);
  ResetStatic(g_StaticQuads[8], 1, 250, 229, 480, 0.0f, 0.0f, 1.0f, 1.0f);
  ResetTable(g_AuraQuads, 0.0f, 0.125f, 0.125f, 0.25f);
  ResetQuad(g_BeamQuad, 0.875f, 0.0f, 1.0f, 0.875f);
}

void PlaceQuad(SpriteQuad& quad, const SpriteVertex unit[4], float halfW, float halfH, float cx, float cy) {
  // Scaling has to come before the move to the centre, or cx and cy would be scaled too. With half
  // size 16 by 8 and centre (100, 50), corner (-1, -1) lands on (84, 42) and corner (1, 1) on
  // (116, 58).
  D3DXMatrixScaling(&g_MatScale, halfW, halfH, 1.0f);
  D3DXMatrixTranslation(&g_MatTrans, cx, cy, 0.0f);
  for (int i = 0; i < 4; ++i) {
    D3DXMatrixTranslation(&g_MatWork, unit[i].x, unit[i].y, 0.0f);
    D3DXMatrixMultiply(&g_MatWork, &g_MatWork, &g_MatScale);
    D3DXMatrixMultiply(&g_MatWork, &g_MatWork, &g_MatTrans);
    // D3DX matrices use row vectors, so the fourth row holds the translation, which is the
    // transformed corner.
    quad.v[i].x = g_MatWork._41;
    quad.v[i].y = g_MatWork._42;
  }
}

void DrawQuad(const SpriteQuad& quad, int slot) {
  // A slot outside the table unbinds the texture instead of reading past g_Texture.
  IDirect3DTexture8* texture = slot >= 0 && slot < kTextureSlots ? g_Texture[slot] : nullptr;
  g_Device->SetTexture(0, texture);
  // Two triangles, 0-1-2 and 0-2-3, use all four vertices. The call consumes the data before it
  // returns, so the quad may be changed straight away, but it also leaves stream 0 unset.
  g_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.v, sizeof(SpriteVertex));
}

void DrawSprite(float halfW, float halfH, float cx, float cy, int slot) {
  PlaceQuad(g_ScreenQuad, g_UnitQuad, halfW, halfH, cx, cy);
  DrawQuad(g_ScreenQuad, slot);
}

void DrawFaceLeft(float halfW, float halfH, float cx, float cy, int n) {
  if (n < 0 || n > 3) return;
  PlaceQuad(g_FaceQuads[n], g_UnitQuad, halfW, halfH, cx, cy);
  DrawQuad(g_FaceQuads[n], 2);
}

void DrawFaceRight(float halfW, float halfH, float cx, float cy, int n) {
  // n indexes g_FaceQuads directly, so the right sheet's first quarter is 4, not 0; numbers of the
  // left sheet draw nothing here.
  if (n < 4 || n > 7) return;
  PlaceQuad(g_FaceQuads[n], g_UnitQuad, halfW, halfH, cx, cy);
  DrawQuad(g_FaceQuads[n], 3);
}
