// The result screen after a cleared stage: over a background scrolling
// diagonally, each press of Button1 reveals one more line (objects stopped,
// objects escaped, score, rank); the sixth press goes on to the next
// conversation.
#include "shell/shell.h"

float g_ScoreTileX[4];  // top-left corners of the four background tiles
float g_ScoreTileY[4];
int g_ScorePresses;         // Button1 presses counted since the init
int g_ScoreDevice;          // the device whose Button1 counts: always the first
ID3DXFont* g_ScoreFont;     // the rank letter's font
char g_ScoreTextBuf[1024];  // as large as wsprintfA may write

// Upper bounds of the letters F, E, D, C, B and A for each stage; a bound
// belongs to the lower letter, and everything above A's bound is S.
const int RankThresholds[3][6] = {
    {40000, 70000, 100000, 150000, 180000, 200000},
    {90000, 120000, 140000, 170000, 200000, 230000},
    {90000, 110000, 140000, 170000, 190000, 210000},
};

// The rank letter of score s at a stage, or null for a stage without a table.
const char* ScoreRankLetter(int s, int stage) {
  static const char* const kLetters[7] = {"F", "E", "D", "C", "B", "A", "S"};
  if (stage < 0 || stage > 2) return nullptr;
  int rank = 0;
  while (rank < 6 && s > RankThresholds[stage][rank]) ++rank;
  return kLetters[rank];
}

void ScoreSetTileQuad(float x, float y) {
  SpriteVertex* v = g_ScreenQuad.v;
  v[0].x = x;
  v[0].y = y;
  v[1].x = x + 640.0f;
  v[1].y = y;
  v[2].x = x + 640.0f;
  v[2].y = y + 480.0f;
  v[3].x = x;
  v[3].y = y + 480.0f;
}

void ScoreInit(HWND hwnd) {
  g_Device->SetVertexShader(kSpriteFvf);
  LoadTexturePlain(hwnd, 8, "img/back/score_back.png");
  LoadTextureKeyed(hwnd, 9, "img/back/score_top.png", kKeyBlack);
  SetSpriteRenderStates();
  LoadSegment(0, "music/BGM/score/01.mid", true);
  g_BgmCounter = 0;
  MakeFont(&g_ScoreFont, kPopFace, 35, 40);
  g_ScorePresses = 0;
  static const float kTileX[4] = {0, 640, 640, 0};
  static const float kTileY[4] = {0, 0, 480, 480};
  for (int i = 0; i < 4; ++i) {
    g_ScoreTileX[i] = kTileX[i];
    g_ScoreTileY[i] = kTileY[i];
  }
  // A press made during play must not count here.
  ClearInputButtons();
  ResetSpriteQuads();
  StopAllMusic();  // the stage music has played on until now
  g_FrameNo = 19;
}

void ScoreRun(HWND hwnd) {
  if (g_BgmCounter++ == 0) PlayMusic(0, g_AudioPath[0]);
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);

  // The tiles only move left and down, so a tile leaving on the left comes
  // back flush against the right edge of its neighbour, and one leaving at
  // the bottom flush against the top of the tile above it: no gap, ever.
  for (int i = 0; i < 4; ++i) {
    g_ScoreTileX[i] -= 1.0f;
    g_ScoreTileY[i] += 1.0f;
  }
  for (int i = 0; i < 4; ++i)
    if (g_ScoreTileX[i] < -640.0f) g_ScoreTileX[i] = 639.0f;
  for (int i = 0; i < 4; ++i)
    if (g_ScoreTileX[i] > 639.0f) g_ScoreTileX[i] = -640.0f;
  for (int i = 0; i < 4; ++i)
    if (g_ScoreTileY[i] < -480.0f) g_ScoreTileY[i] = 480.0f;
  for (int i = 0; i < 4; ++i)
    if (g_ScoreTileY[i] > 480.0f) g_ScoreTileY[i] = -479.0f;
  for (int i = 0; i < 4; ++i) {
    ScoreSetTileQuad(g_ScoreTileX[i], g_ScoreTileY[i]);
    DrawQuad(g_ScreenQuad, 8);
  }
  ScoreDrawSprite(320, 240, 320, 240, 9);

  if (g_Stage >= 0 && g_Stage <= 2) g_StageTotal = CountedObjects[g_Stage];

  InputState& input = g_Input[g_ScoreDevice];
  if (input.Button1 != 0) {
    g_ScorePresses += 1;
    input.Button1 = 0;  // a held button counts once
  }

  const int s = g_Score - 1000 * g_EscapedCount;
  if (g_ScorePresses >= 1) {
    wsprintfA(g_ScoreTextBuf, "%02d", g_StageTotal - g_EscapedCount);
    PrintText(g_ScoreTextBuf, 410, 121, 0xFF000000);
  }
  if (g_ScorePresses >= 2) {
    wsprintfA(g_ScoreTextBuf, "%02d", g_EscapedCount);
    PrintText(g_ScoreTextBuf, 410, 184, 0xFF000000);
  }
  if (g_ScorePresses >= 3) {
    wsprintfA(g_ScoreTextBuf, "%08d", s);
    PrintText(g_ScoreTextBuf, 365, 250, 0xFF000000);
  }
  if (g_ScorePresses >= 4) {
    if (const char* letter = ScoreRankLetter(s, g_Stage)) {
      wsprintfA(g_ScoreTextBuf, letter);
      PrintTextWithFont(g_ScoreFont, g_ScoreTextBuf, 415, 325, 0xFFFF0000);
    }
  }

  // The fifth press shows nothing new; the sixth leaves. The next scene's
  // music replaces this one.
  if (g_ScorePresses >= 6) {
    static const std::uint8_t kNext[3] = {26, 28, 30};
    if (g_Stage >= 0 && g_Stage <= 2) g_FrameNo = kNext[g_Stage];
  }
}
