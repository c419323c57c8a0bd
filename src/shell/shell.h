// The game shell: the frame loop, the scene switch and the values every
// scene shares. Scene files include this one header.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"
#include "shell/graphics.h"
#include "shell/input.h"
#include "shell/movie.h"
#include "shell/music.h"
#include "shell/quads.h"
#include "shell/text.h"

// Guards the Shift-JIS execution character set the game's texts rely on.
static_assert(sizeof("ソラ") == 5, "compile the game with -fexec-charset=CP932");

// ---- frame loop ----
extern std::uint8_t g_FrameNo;  // scene number the frame step dispatches on; 14 at start
extern DWORD g_Now;             // clock at the start of every frame-step call
extern DWORD g_LastFrameTime;   // clock of the last call that passed the 15 ms guard
extern BYTE g_KeyState[256];    // keyboard snapshot, by virtual-key code
extern int g_NoPresent;         // non-zero while the movie plays: no present
extern int g_PresentCount;      // presents attempted
extern HINSTANCE g_hInstance;
extern HWND g_hWnd;
extern int g_Windowed;
extern char g_WindowTitle[9];  // "ゆらぽね" in Shift-JIS

constexpr DWORD kFrameStepMs = 16;
constexpr DWORD kFrameGuardMs = 15;

BOOL InitWindow(HINSTANCE inst, int show);
LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void RunFrame(HWND hwnd);
// printf-formats at most 127 bytes, shows them captioned "ERROR", destroys hwnd.
void ErrorBox(HWND hwnd, const char* format, ...);
bool RectsOverlap(RECT a, RECT b);

// ---- values passed between play and the scenes ----
extern int g_Stage;         // 0 to 2
extern int g_Score;         // the stage's score
extern int g_EscapedCount;  // objects that escaped in the stage
extern int g_StageTotal;
// Objects that count for escapes, scoring and the result screen, by stage.
constexpr int CountedObjects[3] = {47, 57, 63};

// ---- scene steps (init at the even number, run at the next odd one) ----
void TitleInit(HWND hwnd);
void TitleRun(HWND hwnd);
void PlayInit(HWND hwnd);
void PlayRun(HWND hwnd);
void ClearInit(HWND hwnd);
void ClearRun(HWND hwnd);
void SecondLogoInit(HWND hwnd);
void SecondLogoRun(HWND hwnd);
void MovieInit(HWND hwnd);
void MovieRun(HWND hwnd);
void FirstLogoInit(HWND hwnd);
void FirstLogoRun(HWND hwnd);
void MenuInit(HWND hwnd);
void MenuRun(HWND hwnd);
void ScoreInit(HWND hwnd);
void ScoreRun(HWND hwnd);
void PauseInit(HWND hwnd);
void PauseRun(HWND hwnd);
void PrologueInit(HWND hwnd);
void PrologueRun(HWND hwnd);
void Story1Init(HWND hwnd);
void Story1Run(HWND hwnd);
void Story2Init(HWND hwnd);
void Story2Run(HWND hwnd);
void Story3Init(HWND hwnd);
void Story3Run(HWND hwnd);
void Story4Init(HWND hwnd);
void Story4Run(HWND hwnd);
void StaffRollInit(HWND hwnd);
void StaffRollRun(HWND hwnd);
void RetryCountdownInit(HWND hwnd);
void RetryCountdownRun(HWND hwnd);
