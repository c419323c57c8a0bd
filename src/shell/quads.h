// Sprite vertices and quads, the shared quad tables and the quad drawers.
#pragma once

#include "platform/win32/d3d8.h"
#include "platform/win32/d3dx8.h"

struct SpriteVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 28);
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Fan order: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
struct SpriteQuad {
  SpriteVertex v[4];
};

extern SpriteQuad g_PartQuad;
extern SpriteQuad g_TopCellQuads[20];
extern SpriteQuad g_NumberQuads[5];
extern SpriteQuad g_ObjectQuads[70];
extern SpriteQuad g_FlashQuads[70];
extern SpriteQuad g_FadeQuad;
extern SpriteVertex g_UnitQuad[4];
extern SpriteQuad g_ParticleQuads[10];
extern SpriteQuad g_BannerQuads[10];
extern SpriteVertex g_UnitQuad2[4];
extern SpriteQuad g_HitEffectQuads[70];
extern SpriteQuad g_FaceQuads[8];
extern SpriteQuad g_HitPartQuads[70];
extern SpriteQuad g_BlockQuads[20];
extern SpriteVertex g_UnitQuad3[4];
extern SpriteQuad g_PrologueQuad;
extern SpriteQuad g_PlayerQuad;
extern SpriteQuad g_ScreenQuad;
extern SpriteQuad g_BottomIconQuad;
extern SpriteQuad g_StaticQuads[10];
extern SpriteQuad g_AuraQuads[70];
extern SpriteQuad g_BeamQuad;

extern D3DXMATRIX g_MatScale;
extern D3DXMATRIX g_MatTrans;
extern D3DXMATRIX g_MatWork;

// Writes every table's start values.
void ResetSpriteQuads();

// Writes x and y of `quad` so it spans (cx - halfW, cy - halfH) to
// (cx + halfW, cy + halfH), by the unit corners of `unit`.
void PlaceQuad(SpriteQuad& quad, const SpriteVertex unit[4], float halfW, float halfH, float cx, float cy);
// Binds the slot's texture and draws the quad as a two-triangle fan.
void DrawQuad(const SpriteQuad& quad, int slot);
// Sets the cell (uA, vA)-(uB, vB) into the quad's four vertices.
void SetQuadCell(SpriteQuad& quad, float uA, float vA, float uB, float vB);
// Writes one colour into all four vertices.
void SetQuadColor(SpriteQuad& quad, D3DCOLOR color);

// Places g_ScreenQuad by centre and half size and draws it with a slot.
void DrawSprite(float halfW, float halfH, float cx, float cy, int slot);
// Every scene file's drawer behaves alike, so they are one function.
inline void TitleDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void FirstLogoDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void SecondLogoDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void PrologueDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void Story1DrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void Story2DrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void Story3DrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void Story4DrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void ScoreDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void MenuDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void PauseDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void PlayDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }
inline void RetryCountdownDrawSprite(float hw, float hh, float cx, float cy, int s) { DrawSprite(hw, hh, cx, cy, s); }

// Face n of the left sheet (slot 2) or the right sheet (slot 3).
void DrawFaceLeft(float halfW, float halfH, float cx, float cy, int n);
void DrawFaceRight(float halfW, float halfH, float cx, float cy, int n);
