// The play scene: one stage of the action game. Every value the play steps
// share is a global declared here, so the steps of the play files (and the
// tests) reach them directly.
#pragma once

#include "shell/shell.h"

constexpr int kObjectSlots = 70;
constexpr int kBlockCount = 20;
constexpr int kStrikeParticles = 12;
constexpr int kTouchParticles = 19;

// States of a rising object.
enum ObjectState {
  ObjRising = 0,   // moving up; can be pushed and collide
  ObjSinking = 1,  // reached the top line; sinks back out
  ObjFalling = 2,  // knocked by a collision; falls and scores
  ObjEscaped = 3,  // a sinking object left the field
  ObjCleared = 4,  // a falling object landed
  ObjCounted = 6,  // an escaped object the frame has counted
};

// How a schedule row reads the play clock.
enum ReleaseForm { Early, Spanning, Late };

struct ReleaseRow {
  int slot;
  ReleaseForm form;
  unsigned firstTick;
  float rise, drift, pushX, pushY;
};

struct ParticlePos {
  float x, y;
};

// ---- schedule (schedule.cpp) ----
extern const ReleaseRow* const ReleaseSchedule[3];
extern const int ReleaseRowCount[3];  // 44, 58, 64
extern const float* const StartX[3];
extern const int StartXCount[3];  // 50, 58, 64
// Steps every object of the stage that is due, in slot order.
void ReleaseObjects();
// Whether a row is due under the current play clock and state.
bool ReleaseRowDue(const ReleaseRow& row);

// ---- play clock and intro ----
extern unsigned g_TickFrames;
extern unsigned g_Tick;
extern unsigned g_Phase;
extern DWORD g_TickLast;
extern int g_IntroCount;
extern int g_IntroFadeAlpha;
extern int g_IntroBannerAlpha;
extern float g_IntroStretch;

// ---- result and banners ----
extern int g_PlayResult;  // 0 playing, 1 game over, 2 stage clear
extern int g_ClearAlpha;
extern int g_ClearPhase;
extern int g_GameOverY;
extern int g_GameOverSpeed;
extern int g_GameOverShown;
extern int g_GameOverWait;
extern int g_GameOverLandCount;
extern int g_GameOverBreakCount;
extern int g_GameOverBreakFrames;

// ---- objects ----
extern SpriteVertex g_ObjPos[kObjectSlots];  // only x and y: the centre
extern int g_ObjState[kObjectSlots];
extern float g_ObjFlashSize[kObjectSlots];
extern int g_ObjFlashAlpha[kObjectSlots];
extern int g_ObjFallFrames[kObjectSlots];
extern int g_ObjCollideCount[kObjectSlots];
extern int g_ObjSpriteFrame[kObjectSlots];
extern int g_ObjAuraFrame[kObjectSlots];
extern int g_ObjHitFrame[kObjectSlots];
extern DWORD g_ObjSpriteTime[kObjectSlots];
extern DWORD g_ObjAuraTime[kObjectSlots];
extern DWORD g_ObjHitTime[kObjectSlots];
extern DWORD g_ObjSpriteNow[kObjectSlots];
extern DWORD g_ObjAuraNow[kObjectSlots];
extern DWORD g_ObjHitNow[kObjectSlots];
extern int g_ScoreCount;
extern DWORD g_ScoreNow;
extern DWORD g_ScoreTime;
extern int g_BlockAlpha[kBlockCount];
// The gauge bar's top edge: y of vertices 0 and 1 of g_StaticQuads[8].
extern float& g_GaugeTop;

// ---- player and part ----
extern float g_PlayerDX;
extern float g_PartDY;
extern int g_MoveStep;
extern int g_SwingAnim;
extern int g_Swing;
extern int g_WalkFrame;
extern DWORD g_WalkTime;
extern float g_WalkRow;
extern int g_IdleFrame;
extern int g_Idle;
extern int g_StillCount;
extern DWORD g_IdleTime;
extern DWORD g_IdleNow;
extern int g_PlayDevice;
extern float g_SwingRow;
extern int g_SwingFrame;
extern int g_SwingSubstep;
extern DWORD g_SwingTime;
extern DWORD g_SwingNow;
extern int g_RetryMenuItem;
extern float g_RetryMenuPointerY;

// ---- strike, bursts and icons ----
extern int g_StrikeStep;
extern DWORD g_StrikeTime;
extern DWORD g_StrikeNow;
extern int g_BurstActive;
extern int g_PartTouched;
extern int g_BurstAlpha;
extern ParticlePos g_StrikeBurstPos[kStrikeParticles];
extern ParticlePos g_TouchBurstPos[kTouchParticles];
extern int g_BottomIconFrame;
extern DWORD g_BottomIconTime;
extern DWORD g_BottomIconNow;
extern int g_IconFrame;
extern DWORD g_IconFrameTime;
extern DWORD g_IconFrameNow;
extern DWORD g_IconDriftTime;
extern DWORD g_IconDriftNow;
extern double g_IconAngleX;
extern double g_IconAngleY;

// ---- collision insets (left, top, right, bottom) ----
extern RECT g_InsetObjectVsPart;
extern RECT g_InsetPart;
extern RECT g_InsetObjectVsObject;
extern RECT g_InsetBlock;
extern RECT g_InsetAuraVsBlock;

extern ID3DXFont* g_PlayFont;
extern char g_PlayTextBuf[1024];  // as large as wsprintfA may write

// Degrees to radians: the bursts use the single-precision value, the
// left-panel icon the double one; the flight of the particles depends on it.
constexpr float kBurstDegToRad = 0.017453292f;
constexpr double kIconDegToRad = 0.01745329277777778;
constexpr float kClearGaugeTop = 425.0f;

// ---- frame steps (play.cpp) ----
void PlayStrikeStep();
void PlayParticleBursts();
void PlayBottomIconStep();
void PlayClockStep();
void PlayEndTest();
void PlayIconFrameStep();
void PlayIconDriftStep();
void PlayIntroOverlay();
void PlayClearFade();
void PlayEscapeCount();

// ---- player and part (player.cpp) ----
void PlayHandleInput();
void AnimatePlayerWalk();
void AnimatePlayerIdle();
void UpdatePlayerSwing();
void DrawSwingBeam();

// ---- objects (objects.cpp) ----
void UpdateObject(int i, float rise, float drift, float pushX, float pushY);
bool QuadsOverlap(const SpriteQuad& a, RECT insetA, const SpriteQuad& b, RECT insetB);
void CollideObjects(int a);
void HitBlocks(int a);
void RegenBlocks();
void DrawObjectFlash(float size, float x, float y, int alpha);
// Moves the gauge top by `step` and clamps it to the bar's range.
void MoveGauge(float step);

// ---- drawers (sprites.cpp) ----
void PlayDrawBackground();
void PlayDrawFade(int a, float halfW, float halfH, float cx, float cy);
void PlayDrawFrame();
void DrawPlayer();
void DrawPlayerSwing();
void DrawObjectTest();
void DrawPart();
void DrawBottomIcon1();
void DrawBottomIcon2();
void DrawBottomIcon3();
void DrawBottomIcon4();
void DrawBottomIcon5();
void DrawBottomIcon6();
void DrawBottomIcon7();
void DrawObject(float halfW, float halfH, float cx, float cy, int i);
void DrawObjectAura(float halfW, float halfH, float cx, float cy, int i);
void DrawHitEffect(float halfW, float halfH, float cx, float cy, int i);
void DrawStaticPart(int n);
void DrawStaticGauge(int n);
void RetryMenuDrawPointer();
void DrawBlock(float x, float y, int n);
void DrawTopCell(float x, float y, int n);
void DrawNumberQuad(float halfW, float halfH, float cx, float cy, int n);
void DrawBanner(int a, float halfW, float halfH, float cx, float cy, int n);
// Draws a quad with the destination factor ONE, then puts it back.
void DrawQuadAdditive(const SpriteQuad& quad, int slot);
extern SpriteQuad g_ObjectTestQuad;

// ---- particles, digits, retry menu (particles.cpp) ----
void DrawParticle(int kind, float x, float y, int alpha);
void DrawDigit(float x, float y, int n);
int CharToDigit(char c);
void DrawDigitChar(int d);
void DrawDigitString(const char* text);
void RetryMenuHandleInput(HWND hwnd);
