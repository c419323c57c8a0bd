// The rising objects: their state machine, the box tests against the part,
// each other and the row of blocks, and the flash of an object that starts
// to sink or fall.
#include "play/play.h"

float& g_GaugeTop = g_StaticQuads[8].v[0].y;

namespace {

// Gauge steps by stage: an escape raises the bar, a landing lowers it.
constexpr float kGaugeOnEscape[3] = {-5.0f, -6.0f, -8.0f};
constexpr float kGaugeOnLanding[3] = {7.5f, 6.5f, 5.5f};

bool StageValid() { return g_Stage >= 0 && g_Stage <= 2; }
int Counted() { return StageValid() ? CountedObjects[g_Stage] : 0; }

bool Elapsed(DWORD now, DWORD last, DWORD period) { return now - last >= period; }

// An animation cell 1/8 wide in a row of top v.
void SetCell(SpriteQuad& q, int frame, float v) {
  float u = static_cast<float>(frame) / 8.0f;
  SetQuadCell(q, u, v, u + 0.125f, v + 0.125f);
}

// Only u: these quads keep the row of their reset cell.
void SetCellU(SpriteQuad& q, int frame) {
  float u = static_cast<float>(frame) / 8.0f;
  q.v[0].u = u;
  q.v[3].u = u;
  q.v[1].u = u + 0.125f;
  q.v[2].u = u + 0.125f;
}

D3DCOLOR BlockColor(int alpha) { return (static_cast<D3DCOLOR>(alpha & 0xFF) << 24) | 0xFFFFFFu; }

bool PushedByPart(int i) { return QuadsOverlap(g_ObjectQuads[i], g_InsetObjectVsPart, g_PartQuad, g_InsetPart); }

// A pushed object: the push sound, the hit animation, its glow, and the
// chance to knock others over.
void HandleHit(int i) {
  SpriteVertex& p = g_ObjPos[i];
  DWORD since = g_ObjHitNow[i] - g_ObjHitTime[i];
  if (since >= 100) PlayEffect(5);
  if (since >= 500) {
    SetCellU(g_HitEffectQuads[i], g_ObjHitFrame[i]);
    SetCellU(g_HitPartQuads[i], g_ObjHitFrame[i]);
    if (++g_ObjHitFrame[i] > 5) g_ObjHitFrame[i] = 0;
    g_ObjHitTime[i] = g_ObjHitNow[i];
  }
  DrawHitEffect(30.0f, 30.0f, p.x, p.y, i);
  CollideObjects(i);
}

void Flash(int i) {
  if (g_ObjFlashAlpha[i] >= 10) {
    g_ObjFlashSize[i] += 2.0f;
    g_ObjFlashAlpha[i] -= 7;
    DrawObjectFlash(g_ObjFlashSize[i], g_ObjPos[i].x - 20.0f, g_ObjPos[i].y - 20.0f, g_ObjFlashAlpha[i]);
  }
}

// The aura's one-shot burst: four frames, then it is gone (frame 4).
void AuraStep(int i) {
  if (g_ObjAuraFrame[i] != 4 && Elapsed(g_ObjAuraNow[i], g_ObjAuraTime[i], 65)) {
    SetCellU(g_AuraQuads[i], g_ObjAuraFrame[i]);
    if (++g_ObjAuraFrame[i] > 3) g_ObjAuraFrame[i] = 4;
    g_ObjAuraTime[i] = g_ObjAuraNow[i];
  }
}

void UpdateRising(int i, float rise, float drift, float pushX, float pushY) {
  SpriteVertex& p = g_ObjPos[i];
  DrawObject(24.0f, 24.0f, p.x, p.y, i);
  DrawObjectAura(30.0f, 30.0f, p.x, p.y, i);
  if (QuadsOverlap(g_AuraQuads[i], g_InsetObjectVsPart, g_PartQuad, g_InsetPart)) g_PartTouched = 1;
  p.y -= rise;
  p.x += drift;
  // Both push tests read the sprite box as drawn above, before the move.
  if (g_Swing == 1 && PushedByPart(i)) {
    p.x -= pushX;
    p.y += pushY;
    HandleHit(i);
  }
  if (p.x < 280.0f) p.x = 280.0f;
  if (g_Swing == 2 && PushedByPart(i)) {
    p.x += pushX;
    p.y += pushY;
    HandleHit(i);
  }
  if (Elapsed(g_ObjSpriteNow[i], g_ObjSpriteTime[i], 250)) {
    SetCell(g_ObjectQuads[i], g_ObjSpriteFrame[i], 0.125f);
    if (++g_ObjSpriteFrame[i] > 3) g_ObjSpriteFrame[i] = 0;
    g_ObjSpriteTime[i] = g_ObjSpriteNow[i];
  }
  if (p.x > 585.0f) p.x = 585.0f;
  HitBlocks(i);
  if (p.y <= 150.0f) g_ObjState[i] = ObjSinking;
}

void UpdateSinking(int i) {
  SpriteVertex& p = g_ObjPos[i];
  RegenBlocks();
  p.y += 1.0f;
  DrawObject(24.0f, 24.0f, p.x, p.y, i);
  Flash(i);
  if (Elapsed(g_ObjSpriteNow[i], g_ObjSpriteTime[i], 350)) {
    SetCell(g_ObjectQuads[i], g_ObjSpriteFrame[i], 0.25f);
    if (++g_ObjSpriteFrame[i] > 7) g_ObjSpriteFrame[i] = 7;
    g_ObjSpriteTime[i] = g_ObjSpriteNow[i];
  }
  if (g_ObjAuraFrame[i] != 4) DrawObjectAura(30.0f, 30.0f, p.x, p.y + 10.0f, i);
  AuraStep(i);
  if (p.y >= 500.0f) {
    g_ObjState[i] = ObjEscaped;
    g_ScoreCount = 0;
    if (StageValid()) MoveGauge(kGaugeOnEscape[g_Stage]);
    PlayEffect(2);
  }
}

void UpdateFalling(int i) {
  SpriteVertex& p = g_ObjPos[i];
  int counted = Counted();
  for (int k = 0; k < counted; ++k)
    if (g_ObjState[k] == ObjFalling) ++g_ScoreCount;
  // The first falling object of a frame pays what was gathered; the ones
  // after it gather again for the next frame.
  if (g_ScoreNow != g_ScoreTime) {
    g_Score += 12 * g_ScoreCount;
    g_ScoreCount = 0;
    g_ScoreTime = g_ScoreNow;
  }
  CollideObjects(i);
  DrawObject(24.0f, 24.0f, p.x, p.y, i);
  DrawHitEffect(30.0f, 30.0f, p.x, p.y, i);
  Flash(i);
  if (g_ObjAuraFrame[i] != 4) DrawObjectAura(30.0f, 30.0f, p.x, p.y + 10.0f, i);
  p.y += 2.0f;
  if (g_ObjFallFrames[i]++ == 0) PlayEffect(7);
  AuraStep(i);
  if (g_ObjAuraFrame[i] == 4 && Elapsed(g_ObjHitNow[i], g_ObjHitTime[i], 300)) {
    SetCellU(g_HitEffectQuads[i], g_ObjHitFrame[i]);
    SetCellU(g_HitPartQuads[i], g_ObjHitFrame[i]);
    if (++g_ObjHitFrame[i] > 5) g_ObjHitFrame[i] = 0;
    g_ObjHitTime[i] = g_ObjHitNow[i];
  }
  if (Elapsed(g_ObjSpriteNow[i], g_ObjSpriteTime[i], 200)) {
    SetCell(g_ObjectQuads[i], g_ObjSpriteFrame[i], 0.0f);
    if (++g_ObjSpriteFrame[i] > 7) g_ObjSpriteFrame[i] = 0;
    g_ObjSpriteTime[i] = g_ObjSpriteNow[i];
  }
  if (p.y >= 500.0f) {
    p.y = 600.0f;
    g_ObjState[i] = ObjCleared;
    g_ScoreCount = 0;
    if (StageValid()) MoveGauge(kGaugeOnLanding[g_Stage]);
    PlayEffect(2);
  }
}

}  // namespace

void MoveGauge(float step) {
  float top = g_GaugeTop + step;
  if (!(top > 250.0f)) top = 250.0f;
  if (top >= 480.0f) top = 480.0f;
  g_StaticQuads[8].v[0].y = top;
  g_StaticQuads[8].v[1].y = top;
}

bool QuadsOverlap(const SpriteQuad& a, RECT insetA, const SpriteQuad& b, RECT insetB) {
  // Corners are truncated toward zero before the insets apply.
  int aLeft = static_cast<int>(a.v[0].x) + insetA.left;
  int aTop = static_cast<int>(a.v[0].y) + insetA.top;
  int aRight = static_cast<int>(a.v[2].x) - insetA.right;
  int aBottom = static_cast<int>(a.v[2].y) - insetA.bottom;
  int bLeft = static_cast<int>(b.v[0].x) + insetB.left;
  int bTop = static_cast<int>(b.v[0].y) + insetB.top;
  int bRight = static_cast<int>(b.v[2].x) - insetB.right;
  int bBottom = static_cast<int>(b.v[2].y) - insetB.bottom;
  return aLeft <= bRight && aTop <= bBottom && aRight >= bLeft && aBottom >= bTop;
}

void UpdateObject(int i, float rise, float drift, float pushX, float pushY) {
  switch (g_ObjState[i]) {
    case ObjRising: UpdateRising(i, rise, drift, pushX, pushY); break;
    case ObjSinking: UpdateSinking(i); break;
    case ObjFalling: UpdateFalling(i); break;
    default: break;
  }
}

void CollideObjects(int a) {
  for (int i = 0; i < kObjectSlots; ++i) {
    if (i == a) continue;
    if (!QuadsOverlap(g_ObjectQuads[a], g_InsetObjectVsObject, g_AuraQuads[i], g_InsetObjectVsObject)) continue;
    float y = g_ObjPos[i].y;
    // Only in mid-field: not up at the top line, not down where objects
    // wait to be released or have left.
    if (!(y > 150.0f && y < 470.0f)) continue;
    if (g_ObjState[a] == ObjSinking || g_ObjState[i] == ObjSinking) continue;
    g_ObjState[a] = ObjFalling;
    g_ObjState[i] = ObjFalling;
    if (g_ObjCollideCount[a]++ == 0) PlayEffect(9);
    if (g_ObjCollideCount[i]++ == 0) PlayEffect(9);
  }
}

void HitBlocks(int a) {
  for (int k = 0; k < kBlockCount; ++k) {
    if (!QuadsOverlap(g_AuraQuads[a], g_InsetAuraVsBlock, g_BlockQuads[k], g_InsetBlock)) continue;
    if (g_BlockAlpha[k] > 0) {
      g_BlockAlpha[k] -= 51;
      if (g_BlockAlpha[k] < 0) g_BlockAlpha[k] = 0;
    }
    SetQuadColor(g_BlockQuads[k], BlockColor(g_BlockAlpha[k]));
  }
}

void RegenBlocks() {
  for (int k = 0; k < kBlockCount; ++k) {
    int& alpha = g_BlockAlpha[k];
    if (alpha >= 230) alpha = 255;
    if (alpha % 2 == 0 && alpha != 255) {
      alpha += 2;
      SetQuadColor(g_BlockQuads[k], BlockColor(alpha));
    } else if (alpha % 3 == 0 && alpha != 255) {
      alpha += 3;
      SetQuadColor(g_BlockQuads[k], BlockColor(alpha));
    }
  }
}

void DrawObjectFlash(float size, float x, float y, int alpha) {
  SpriteQuad& q = g_FlashQuads[0];
  q.v[0].x = x - size;
  q.v[0].y = y - size;
  q.v[1].x = x + 64.0f + size;
  q.v[1].y = y - size;
  q.v[2].x = x + 64.0f + size;
  q.v[2].y = y + 64.0f + size;
  q.v[3].x = x - size;
  q.v[3].y = y + 64.0f + size;
  SetQuadColor(q, static_cast<D3DCOLOR>(alpha & 0xFF) * 0x01010101u);
  DrawQuadAdditive(q, 9);
}
