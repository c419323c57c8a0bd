// The movie: a filter graph renders the file into a video window that covers
// the game window's client area; the movie scene watches for its end.
#include "shell/movie.h"

#include "platform/win32/dshow.h"
#include "shell/shell.h"

IGraphBuilder* g_Graph = nullptr;
IMediaEventEx* g_MediaEvent = nullptr;
IMediaControl* g_MediaControl = nullptr;
IVideoWindow* g_VideoWindow = nullptr;

void PlayMovie(const char* path) {
  // A movie still held from an earlier call goes first.
  ReleaseMovie();

  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&g_Graph)))) {
    g_Graph = nullptr;
    ErrorBox(g_hWnd, "ムービーを再生できません");
    return;
  }
  if (FAILED(g_Graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&g_MediaEvent)))) {
    g_MediaEvent = nullptr;
    ErrorBox(g_hWnd, "ムービーを再生できません");
    return;
  }
  if (FAILED(g_Graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g_MediaControl)))) {
    g_MediaControl = nullptr;
    ErrorBox(g_hWnd, "ムービーを再生できません");
    return;
  }
  if (FAILED(g_Graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&g_VideoWindow)))) {
    g_VideoWindow = nullptr;
    ErrorBox(g_hWnd, "ムービーを再生できません");
    return;
  }

  WCHAR widePath[260];
  // A path that does not convert is no file at all.
  if (!path || MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, 260) == 0) widePath[0] = 0;
  if (FAILED(g_Graph->RenderFile(widePath, nullptr))) {
    ErrorBox(g_hWnd, "ムービーファイルが見つかりません");
    return;
  }

  g_VideoWindow->put_Owner(reinterpret_cast<OAHWND>(g_hWnd));
  g_VideoWindow->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS));
  g_VideoWindow->put_Visible(OATRUE);
  RECT rc{};
  GetClientRect(g_hWnd, &rc);
  g_VideoWindow->SetWindowPosition(0, 0, rc.right, rc.bottom);
  // In front of the game, without taking the keyboard.
  g_VideoWindow->SetWindowForeground(OAFALSE);

  g_MediaControl->Run();
}

bool ReleaseMovie() {
  if (g_VideoWindow) {
    g_VideoWindow->put_Visible(OAFALSE);
    g_VideoWindow->put_Owner(0);
    g_VideoWindow->Release();
    g_VideoWindow = nullptr;
  }
  if (g_MediaControl) {
    g_MediaControl->Release();
    g_MediaControl = nullptr;
  }
  if (g_MediaEvent) {
    g_MediaEvent->Release();
    g_MediaEvent = nullptr;
  }
  if (g_Graph) {
    g_Graph->Release();
    g_Graph = nullptr;
  }
  return true;
}
