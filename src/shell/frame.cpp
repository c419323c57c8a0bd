// Program entry, the message loop, the frame step and the scene switch.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "shell/shell.h"

std::uint8_t g_FrameNo = 14;
DWORD g_Now;
DWORD g_LastFrameTime;
BYTE g_KeyState[256];
int g_NoPresent;
int g_PresentCount;
HINSTANCE g_hInstance;
HWND g_hWnd;
int g_Windowed;
char g_WindowTitle[9] = "ゆらぽね";
static_assert(sizeof("ゆらぽね") == sizeof(g_WindowTitle));

int g_Stage;
int g_Score;
int g_EscapedCount;
int g_StageTotal;

// Set once an error box has ended the run, so the exit code tells a failure.
static bool s_EndedByError;

namespace {

using SceneStep = void (*)(HWND);
struct Scene {
  SceneStep init;
  SceneStep run;
};

// Indexed by g_FrameNo / 2; numbers past the table have no scene.
constexpr Scene kScenes[] = {
    {TitleInit, TitleRun},                    // 0
    {PlayInit, PlayRun},                      // 2
    {nullptr, nullptr},                       // 4
    {nullptr, nullptr},                       // 6
    {ClearInit, ClearRun},                    // 8
    {SecondLogoInit, SecondLogoRun},          // 10
    {MovieInit, MovieRun},                    // 12
    {FirstLogoInit, FirstLogoRun},            // 14
    {MenuInit, MenuRun},                      // 16
    {ScoreInit, ScoreRun},                    // 18
    {PauseInit, PauseRun},                    // 20
    {PrologueInit, PrologueRun},              // 22
    {Story1Init, Story1Run},                  // 24
    {Story2Init, Story2Run},                  // 26
    {Story3Init, Story3Run},                  // 28
    {Story4Init, Story4Run},                  // 30
    {StaffRollInit, StaffRollRun},            // 32
    {RetryCountdownInit, RetryCountdownRun},  // 34
};
constexpr int kSceneCount = sizeof(kScenes) / sizeof(kScenes[0]);

void DispatchScene(HWND hwnd) {
  const std::uint8_t number = g_FrameNo;
  const int index = number / 2;
  if (index >= kSceneCount || !kScenes[index].init) {
    OutputDebugStringA("g_FrameNoの値が例外です。\n");
    return;
  }
  if (number % 2 == 0) kScenes[index].init(hwnd);
  kScenes[index].run(hwnd);
}

}  // namespace

BOOL InitWindow(HINSTANCE inst, int show) {
  g_hInstance = inst;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hIcon = LoadIconA(inst, "ICON");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = g_WindowTitle;
  wc.hIconSm = LoadIconA(inst, "ICON");
  if (!RegisterClassExA(&wc)) return 0;
  g_hWnd = CreateWindowExA(0, g_WindowTitle, g_WindowTitle, WS_OVERLAPPEDWINDOW, 192, 144, 640, 480, nullptr, nullptr,
                           inst, nullptr);
  ShowWindow(g_hWnd, show);
  UpdateWindow(g_hWnd);
  return 1;
}

LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_SETCURSOR: SetCursor(nullptr); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

void RunFrame(HWND hwnd) {
  g_Now = timeGetTime();
  if (static_cast<DWORD>(g_Now - g_LastFrameTime) < kFrameGuardMs) return;
  g_LastFrameTime = g_Now;
  if (!GetKeyboardState(g_KeyState)) return;
  PollInput();
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
  g_Device->BeginScene();
  DispatchScene(hwnd);
  g_Device->EndScene();
  if (g_NoPresent != 0) return;
  ++g_PresentCount;
  if (FAILED(g_Device->Present(nullptr, nullptr, nullptr, nullptr))) {
    g_Device->Reset(&g_PresentParams);
    OutputDebugStringA("フリップ　OK\n");
  }
}

void ErrorBox(HWND hwnd, const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  MessageBoxA(hwnd, text, "ERROR", MB_OK);
  s_EndedByError = true;
  DestroyWindow(hwnd);
}

bool RectsOverlap(RECT a, RECT b) {
  return a.left <= b.right && a.top <= b.bottom && a.right >= b.left && a.bottom >= b.top;
}

// A failed start-up and a run ended by an error box exit with 1, so that a
// failure is not reported as success; a normal end exits with the quit code.
constexpr int kFailureExit = 1;

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
  s_EndedByError = false;
  g_Windowed = 0;
  if (!InitWindow(inst, show)) return kFailureExit;
  if (InitD3D(g_hWnd, g_Windowed) != 0) return kFailureExit;
  if (CoInitialize(nullptr) < 0) return kFailureExit;
  if (!InitMusic()) return kFailureExit;
  if (!InitInput()) return kFailureExit;
  if (InitFont() != 0) return kFailureExit;
  ResetSpriteQuads();
  DWORD mark = timeGetTime();

  MSG msg{};
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageA(&msg, nullptr, 0, 0)) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    // Compared as a signed difference, so the clock's wrap after 49.7 days
    // does not stop the frames.
    if (static_cast<std::int32_t>(timeGetTime() - mark) >= 0) {
      RunFrame(g_hWnd);
      mark += kFrameStepMs;
    }
    // Before the next mark only a message can give the loop work, so it
    // waits for one up to the mark instead of waking every millisecond: a
    // wake-up costs more than the turn, and a thousand a second were most of
    // what a still screen cost. Behind the mark the turn sleeps 1 ms, so a
    // stall is caught up exactly as before.
    const std::int32_t ahead = static_cast<std::int32_t>(mark - timeGetTime());
    if (ahead > 1)
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<std::int32_t>(ahead, kFrameStepMs)),
                                QS_ALLINPUT);
    else
      Sleep(1);
  }

  ReleaseMovie();
  ReleaseGraphics();
  StopAndFreeSegments();
  CloseMusic();
  ReleaseInput();
  CoUninitialize();
  return s_EndedByError ? kFailureExit : static_cast<int>(msg.wParam);
}
