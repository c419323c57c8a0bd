// The play scene's init and frame: the stage set-up, the intro, the play
// clock, the strike and its bursts, the icons, the end of the stage with its
// banners, the escape count and the score text.
#include "play/play.h"

#include <cmath>

// ---- play clock and intro ----
unsigned g_TickFrames;
// Goes up once per 100 counted steps of at least 10 ms, so about one second or more; 60 of them
// make a phase.
unsigned g_Tick;
unsigned g_Phase;
DWORD g_TickLast;
// Falls from 200 by 2 a frame; at zero, after 100 frames, input, the play clock and the score text
// start.
int g_IntroCount;
int g_IntroFadeAlpha;
int g_IntroBannerAlpha;
float g_IntroStretch;

// ---- result and banners ----
int g_PlayResult;
int g_ClearAlpha;
int g_ClearPhase;
int g_GameOverY;
int g_GameOverSpeed;
int g_GameOverShown;
int g_GameOverWait;
int g_GameOverLandCount;
int g_GameOverBreakCount;
int g_GameOverBreakFrames;

// ---- objects ----
SpriteVertex g_ObjPos[kObjectSlots];
// Rising turns to sinking at the top line or to falling on a collision; sinking ends as escaped
// and then counted, falling as cleared.
int g_ObjState[kObjectSlots];
float g_ObjFlashSize[kObjectSlots];
int g_ObjFlashAlpha[kObjectSlots];
int g_ObjFallFrames[kObjectSlots];
int g_ObjCollideCount[kObjectSlots];
int g_ObjSpriteFrame[kObjectSlots];
int g_ObjAuraFrame[kObjectSlots];
int g_ObjHitFrame[kObjectSlots];
DWORD g_ObjSpriteTime[kObjectSlots];
DWORD g_ObjAuraTime[kObjectSlots];
DWORD g_ObjHitTime[kObjectSlots];
DWORD g_ObjSpriteNow[kObjectSlots];
DWORD g_ObjAuraNow[kObjectSlots];
DWORD g_ObjHitNow[kObjectSlots];
int g_ScoreCount;
DWORD g_ScoreNow;
// Equal to g_ScoreNow once this frame's fall points are paid, so later falling objects of the
// frame do not pay again.
DWORD g_ScoreTime;
int g_BlockAlpha[kBlockCount];

// ---- player and part ----
float g_PlayerDX;
float g_PartDY;
int g_MoveStep;
int g_SwingAnim;
int g_Swing;
int g_WalkFrame;
DWORD g_WalkTime;
float g_WalkRow;
int g_IdleFrame;
int g_Idle;
int g_StillCount;
DWORD g_IdleTime;
DWORD g_IdleNow;
int g_PlayDevice;
float g_SwingRow;
int g_SwingFrame;
int g_SwingSubstep;
DWORD g_SwingTime;
DWORD g_SwingNow;
int g_RetryMenuItem;
float g_RetryMenuPointerY;

// ---- strike, bursts and icons ----
int g_StrikeStep;
DWORD g_StrikeTime;
DWORD g_StrikeNow;
int g_BurstActive;
int g_PartTouched;
// Shared by both bursts; it has to stay a multiple of 5 because the end is tested as exactly zero.
int g_BurstAlpha;
ParticlePos g_StrikeBurstPos[kStrikeParticles];
ParticlePos g_TouchBurstPos[kTouchParticles];
int g_BottomIconFrame;
DWORD g_BottomIconTime;
DWORD g_BottomIconNow;
int g_IconFrame;
DWORD g_IconFrameTime;
DWORD g_IconFrameNow;
DWORD g_IconDriftTime;
DWORD g_IconDriftNow;
double g_IconAngleX;
double g_IconAngleY;

RECT g_InsetObjectVsPart;
RECT g_InsetPart;
RECT g_InsetObjectVsObject;
RECT g_InsetBlock;
RECT g_InsetAuraVsBlock;

ID3DXFont* g_PlayFont;
// wsprintfA may write up to 1024 bytes, so this size must not shrink.
char g_PlayTextBuf[1024];

namespace {

bool StageValid() { return g_Stage >= 0 && g_Stage <= 2; }
bool IntroOver() { return g_IntroCount <= 0; }

void SetInset(RECT& r, int left, int top, int right, int bottom) {
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
}

void LoadPictures(HWND hwnd) {
  LoadTexturePlain(hwnd, 0, "img/back/play.png");
  LoadTexturePlain(hwnd, 1, "img/back/frame1.png");
  LoadTextureKeyed(hwnd, 2, "img/char/rai01.png");
  LoadTextureKeyed(hwnd, 3, "img/char/sup01.png");
  LoadTextureKeyed(hwnd, 4, "img/char/fu_01.png");
  LoadTextureKeyed(hwnd, 5, "img/char/part01.png");
  LoadTexturePlain(hwnd, 6, "img/char/gauge.png");
  LoadTextureKeyed(hwnd, 8, "img/char/number.png");
  LoadTexturePlain(hwnd, 9, "img/char/effect.png");
  LoadTexturePlain(hwnd, 10, "img/char/black.png");
}

// Slot numbers are the ones PlayEffect and PlayMusic are called with: 0, 11 and 12 are the stage
// tunes, 13 and 14 sound in PlayEndTest. Renumbering here means changing those calls.
void LoadSounds() {
  LoadSegment(0, "music/BGM/play/02.mid", true);
  LoadSegment(1, "music/SE/gaugedown.wav", false);
  LoadSegment(2, "music/SE/gaugeup.wav", false);
  LoadSegment(3, "music/SE/raiwalk.wav", false);
  LoadSegment(4, "music/SE/swing.wav", false);
  LoadSegment(5, "music/SE/sanz.wav", false);
  LoadSegment(6, "music/SE/voiceact01.wav", false);
  LoadSegment(7, "music/SE/voiceact02.wav", false);
  LoadSegment(8, "music/SE/bab01.wav", false);
  LoadSegment(9, "music/SE/bab02.wav", false);
  LoadSegment(10, "music/SE/bab03.wav", false);
  LoadSegment(11, "music/BGM/play/03.mid", true);
  LoadSegment(12, "music/BGM/play/04.mid", true);
  LoadSegment(13, "music/SE/pos.wav", false);
  LoadSegment(14, "music/SE/gata.wav", false);
}

// Twelve columns 32 apart, from x 255 to 607. The table numbers pick cells and not columns: block
// 17 is drawn in column 0 and block 16 in column 11.
void DrawFieldRows() {
  static const int kTopCells[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19};
  static const int kBlocks[12] = {17, 18, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16};
  for (int k = 0; k < 12; ++k) DrawTopCell(255.0f + 32.0f * static_cast<float>(k), 80.0f, kTopCells[k]);
  for (int k = 0; k < 12; ++k) DrawBlock(255.0f + 32.0f * static_cast<float>(k), 115.0f, kBlocks[k]);
}

void ResetBurst(ParticlePos* pos, int count, float ox, float oy) {
  for (int k = 0; k < count; ++k) {
    pos[k].x = ox;
    pos[k].y = oy;
  }
}

// Particle k flies along the angle stepK * k degrees; the tangent sends the
// ones near 90 and 270 degrees off the screen at once.
void RunBurst(ParticlePos* pos, int count, int kind, int stepDeg, float dx, float dy) {
  for (int k = 0; k < count; ++k) {
    // With a step of 30 and both speeds 5, particle 1 moves about 2.9 right and 2.5 down each
    // frame, while particle 3 sits at 90 degrees and leaves at once.
    double a = static_cast<double>(stepDeg * k) * static_cast<double>(kBurstDegToRad);
    pos[k].x = static_cast<float>(pos[k].x + dx * std::tan(a));
    pos[k].y = static_cast<float>(pos[k].y + dy * std::sin(a));
    DrawParticle(kind, pos[k].x, pos[k].y, g_BurstAlpha);
  }
  // Once per call, not per particle: 255 reaches zero after exactly 51 frames.
  g_BurstAlpha -= 5;
}

}  // namespace

void PlayInit(HWND hwnd) {
  LoadPictures(hwnd);
  ClearInputButtons();

  g_WalkFrame = 0;
  g_IdleFrame = 6;
  g_BottomIconFrame = 0;
  g_SwingAnim = 0;
  g_Swing = 0;
  g_Idle = 1;
  g_StillCount = 0;
  g_PlayDevice = 0;
  g_PlayerDX = 0.0f;
  g_PartDY = 0.0f;
  g_RetryMenuPointerY = 0.0f;
  g_RetryMenuItem = 0;
  g_WalkTime = 0;
  g_MoveStep = 4;

  SetInset(g_InsetObjectVsPart, 20, 20, 10, 10);
  SetInset(g_InsetPart, 15, 15, 15, 15);
  SetInset(g_InsetObjectVsObject, 8, 8, 8, 8);
  SetInset(g_InsetBlock, 0, 0, 0, 0);
  SetInset(g_InsetAuraVsBlock, 5, 5, 20, 20);

  // Slots the stage does not cover keep the x an earlier stage gave them;
  // they are never released here.
  if (StageValid())
    for (int i = 0; i < StartXCount[g_Stage]; ++i) g_ObjPos[i].x = StartX[g_Stage][i];
  // 495 is below the 470 limit in CollideObjects, so a moving object skips those still waiting,
  // although their state is already rising.
  for (int i = 0; i < kObjectSlots; ++i) g_ObjPos[i].y = 495.0f;

  for (int i = 0; i < kObjectSlots; ++i) g_ObjState[i] = ObjRising;
  for (int k = 0; k < kBlockCount; ++k) g_BlockAlpha[k] = 255;

  MakeFont(&g_PlayFont, kPopFace, 15, 35);

  g_TickLast = g_Now;
  g_Phase = 0;
  g_Tick = 0;
  g_TickFrames = 0;

  g_IconAngleX = 0.0;
  // Starting a quarter turn ahead makes the vertical drift a cosine to the horizontal sine, which
  // bends the icon's path into roughly a circle.
  g_IconAngleY = 90.0;

  LoadSounds();

  for (int i = 0; i < kObjectSlots; ++i) {
    g_ObjFallFrames[i] = 0;
    g_ObjCollideCount[i] = 0;
    g_ObjFlashAlpha[i] = 255;
    g_ObjFlashSize[i] = 0.0f;
    // Every stage plays each object's aura burst once when it starts to sink
    // or fall; a frame left at its end by the previous visit would hide it.
    g_ObjAuraFrame[i] = 0;
  }

  g_BgmCounter = 0;
  g_ScoreCount = 0;
  g_IntroCount = 200;
  g_PlayResult = 0;
  g_IntroStretch = 0.0f;
  g_IntroBannerAlpha = 255;
  g_IntroFadeAlpha = 255;
  g_ClearAlpha = 0;
  g_ClearPhase = 0;
  g_Score = 0;
  g_StageTotal = 0;
  g_EscapedCount = 0;
  g_GameOverSpeed = 0;
  g_GameOverY = -200;
  g_GameOverWait = 50;
  g_GameOverShown = 0;
  g_GameOverLandCount = 0;
  g_GameOverBreakCount = 0;
  g_GameOverBreakFrames = 0;

  ResetSpriteQuads();
  // The conversation before play set the rest of the render states.
  SetAlphaBlendStates();
  g_FrameNo = 3;
}

void PlayStrikeStep() {
  if (g_Swing == 0) return;
  // g_StrikeTime usually dates from an earlier strike, so the first step comes at once and the
  // second, 200 ms later, ends the swing.
  if (g_StrikeNow - g_StrikeTime >= 200) {
    ++g_StrikeStep;
    DrawSwingBeam();
    if (g_StrikeStep > 1) {
      g_StrikeStep = 0;
      g_Swing = 0;
    }
    g_StrikeTime = g_StrikeNow;
  }
  // Set in the swing's last frame too, so the burst goes on after the swing is over.
  g_BurstActive = 1;
}

void PlayParticleBursts() {
  float ox = 410.0f + g_PlayerDX;
  float oy = 240.0f + g_PartDY;
  // The touch burst takes precedence, and as both use g_BurstAlpha a touch in mid-burst carries on
  // at the current brightness. The branch for alpha zero spends one frame on rearming: particles
  // back at the part, 255 again and the flags down.
  if (g_BurstActive == 1 && g_PartTouched == 1) {
    if (g_BurstAlpha != 0) {
      RunBurst(g_TouchBurstPos, kTouchParticles, 1, 20, 3.0f, 4.0f);
    } else {
      ResetBurst(g_TouchBurstPos, kTouchParticles, ox, oy);
      g_BurstAlpha = 255;
      g_BurstActive = 0;
      g_PartTouched = 0;
    }
  }
  if (g_BurstActive == 1 && g_PartTouched == 0) {
    if (g_BurstAlpha != 0) {
      RunBurst(g_StrikeBurstPos, kStrikeParticles, 0, 30, 5.0f, 5.0f);
    } else {
      ResetBurst(g_StrikeBurstPos, kStrikeParticles, ox, oy);
      g_BurstAlpha = 255;
      g_BurstActive = 0;
    }
  }
  // Also right after a burst has run out: the next one starts from where the
  // part was in the frame before it.
  if (g_BurstActive == 0) {
    ResetBurst(g_StrikeBurstPos, kStrikeParticles, ox, oy);
    ResetBurst(g_TouchBurstPos, kTouchParticles, ox, oy);
  }
}

void PlayBottomIconStep() {
  if (g_BottomIconNow - g_BottomIconTime < 400) return;
  // Frame 3 gives u 0.375 to 0.5. Corners 0 and 3 are the left edge, 1 and 2 the right; the row
  // stays as it is.
  float u = static_cast<float>(g_BottomIconFrame) / 8.0f;
  SpriteVertex* v = g_BottomIconQuad.v;
  v[0].u = u;
  v[3].u = u;
  v[1].u = u + 0.125f;
  v[2].u = u + 0.125f;
  if (++g_BottomIconFrame > 4) g_BottomIconFrame = 0;
  g_BottomIconTime = g_BottomIconNow;
}

void PlayClockStep() {
  // At most one step per call, and the excess is dropped: at 16 ms a frame, 100 steps take 1.6
  // seconds. Long frames therefore slow the play clock.
  if (g_Now - g_TickLast >= 10) {
    g_TickLast = g_Now;
    ++g_TickFrames;
  }
  if (g_TickFrames > 99) {
    g_TickFrames = 0;
    ++g_Tick;
  }
  if (g_Tick > 59) {
    g_Tick = 0;
    ++g_Phase;
  }
}

void PlayEndTest() {
  // Phase 2 is reached after 120 ticks, about two minutes of play clock at the least.
  if (g_Phase < 2) return;
  // Made anew every frame: the objects go on moving the gauge, so the result
  // can still turn while a banner shows.
  if (g_GaugeTop >= kClearGaugeTop) {
    // y grows downwards, so a large gauge top means a low bar: landings push towards a clear,
    // escapes away from it.
    g_PlayResult = 2;
    return;
  }
  g_PlayResult = 1;
  g_GameOverShown = 1;
  // The banner falls with growing speed: from -200 the steps 5, 10, 15 and so on bring it to 325
  // in 14 frames, where it rests.
  if (g_GameOverY <= 300) {
    g_GameOverSpeed += 5;
    g_GameOverY += g_GameOverSpeed;
    return;
  }
  if (g_GameOverLandCount == 0) PlayEffect(13);
  ++g_GameOverLandCount;
  // The banner rests for 50 frames; holding the counter at 0 keeps this branch open from then on.
  if (--g_GameOverWait <= 0) {
    g_GameOverWait = 0;
    if (g_GameOverBreakCount == 0) PlayEffect(14);
    ++g_GameOverBreakCount;
    if (g_GameOverBreakFrames > 50) g_FrameNo = 0;
  }
}

void PlayIconFrameStep() {
  if (g_IconFrameNow - g_IconFrameTime < 700) return;
  float u = static_cast<float>(g_IconFrame) / 16.0f;
  SpriteVertex* v = g_StaticQuads[0].v;
  v[0].u = u;
  v[3].u = u;
  v[1].u = u + 0.0625f;
  v[2].u = u + 0.0625f;
  if (++g_IconFrame > 1) g_IconFrame = 0;
  g_IconFrameTime = g_IconFrameNow;
}

void PlayIconDriftStep() {
  if (g_IconDriftNow - g_IconDriftTime < 1050) return;
  g_IconAngleX += 1.0;
  g_IconAngleY += 1.0;
  double dx = 1.3 * std::sin(g_IconAngleX * kIconDegToRad);
  double dy = 1.3 * std::sin(g_IconAngleY * kIconDegToRad);
  // All four corners move by the same amount, so the icon keeps its shape. The first step, at 1
  // and 91 degrees, is about 0.02 right and 1.3 up.
  for (SpriteVertex& v : g_StaticQuads[0].v) {
    v.x = static_cast<float>(v.x + dx);
    v.y = static_cast<float>(v.y - dy);
  }
  if (g_IconAngleY > 360.0) g_IconAngleY = 0.0;
  if (g_IconAngleX > 360.0) g_IconAngleX = 0.0;
  g_IconDriftTime = g_IconDriftNow;
}

void PlayIntroOverlay() {
  // Counts 34 down to 2 are 17 frames of 15, which take the fade from 255 to exactly 0 before the
  // intro ends.
  if (g_IntroCount <= 34) g_IntroFadeAlpha -= 15;
  if (g_IntroCount < 150) g_IntroBannerAlpha -= 2;
  if (g_IntroCount < 100) g_IntroStretch += 1.0f;
  if (g_IntroCount > 0 && StageValid()) {
    float s = g_IntroStretch;
    int a = g_IntroBannerAlpha;
    PlayDrawFade(g_IntroFadeAlpha, 320.0f, 240.0f, 320.0f, 240.0f);
    DrawBanner(a, 144.0f + s, 48.0f - s, 280.0f, 230.0f, 0);
    DrawBanner(a, 32.0f - s, 64.0f + s, 450.0f, 230.0f, 1 + g_Stage);
  }
}

// Fifty calls bring the alpha to 250, and the fiftieth already takes off the first 5; 49 more
// reach 0, so the scene leaves on call 99.
void PlayClearFade() {
  if (g_ClearPhase == 0) {
    g_ClearAlpha += 5;
    if (g_ClearAlpha >= 250) g_ClearPhase = 1;
  }
  if (g_ClearPhase == 1) {
    g_ClearAlpha -= 5;
    if (g_ClearAlpha <= 0) g_ClearPhase = 2;
  }
  DrawBanner(g_ClearAlpha, 144.0f, 48.0f, 320.0f, 240.0f, 4);
  if (g_ClearPhase == 2) g_FrameNo = 18;
}

void PlayEscapeCount() {
  if (!StageValid()) return;
  for (int i = 0; i < CountedObjects[g_Stage]; ++i) {
    if (g_ObjState[i] == ObjEscaped) {
      g_ObjState[i] = ObjCounted;
      ++g_EscapedCount;
    }
  }
}

// The steps depend on their sequence: PlayStrikeStep raises the flag PlayParticleBursts reads, and
// PlayEndTest settles the result that picks the intro overlay or a banner further down.
void PlayRun(HWND) {
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);

  if (StageValid()) {
    static const int kMusicSlot[3] = {0, 11, 12};
    if (g_BgmCounter++ == 0) PlayMusic(kMusicSlot[g_Stage]);
  }

  if (g_IntroCount > 0)
    g_IntroCount -= 2;
  else
    g_IntroCount = 0;

  // One clock read serves every periodic step of the frame, so all of them
  // see the same instant, taken before any of them runs.
  DWORD now = timeGetTime();
  for (int i = 0; i < kObjectSlots; ++i) {
    g_ObjHitNow[i] = now;
    g_ObjSpriteNow[i] = now;
    g_ObjAuraNow[i] = now;
  }
  g_SwingNow = now;
  g_IconFrameNow = now;
  g_IconDriftNow = now;
  g_ScoreNow = now;
  g_IdleNow = now;
  g_BottomIconNow = now;
  g_StrikeNow = now;

  PlayDrawBackground();
  DrawBottomIcon1();
  DrawBottomIcon2();
  DrawBottomIcon3();
  DrawBottomIcon4();
  DrawBottomIcon5();
  DrawBottomIcon6();
  DrawBottomIcon7();
  DrawFieldRows();

  // Taken before PlayEndTest, so the frame in which the result is set still handles input and
  // draws the part.
  bool playing = IntroOver() && g_PlayResult == 0;
  if (playing) {
    PlayHandleInput();
    UpdatePlayerSwing();
  }
  AnimatePlayerIdle();
  ReleaseObjects();
  if (playing) DrawPart();

  PlayStrikeStep();
  PlayParticleBursts();
  PlayBottomIconStep();

  if (IntroOver()) {
    PlayClockStep();
    PlayEndTest();
    PlayIconFrameStep();
    PlayIconDriftStep();
  }

  DrawStaticPart(0);
  DrawStaticGauge(8);
  PlayDrawFrame();
  DrawNumberQuad(40.0f, 15.0f, 65.0f, 135.0f, 1);

  if (g_PlayResult == 0) PlayIntroOverlay();
  if (g_GameOverShown == 1) DrawBanner(255, 0.0f, 0.0f, 0.0f, 0.0f, 5);
  if (g_PlayResult == 2) PlayClearFade();
  PlayEscapeCount();

  // Tested anew because PlayEndTest may have set a result since playing was computed.
  if (IntroOver() && g_PlayResult == 0) {
    wsprintfA(g_PlayTextBuf, "%09d", g_Score);
    PrintTextWithFont(g_PlayFont, g_PlayTextBuf, 55, 38, 0xFF000000);
  }
}
