// The movie scene: plays "open.mpg" in the video window over the game, while
// the frame step does not present, and goes to the title when the stream
// ends or Start is pressed.
#include "platform/win32/dshow.h"
#include "shell/shell.h"

void MovieInit(HWND) {
  ClearInputButtons();
  PlayMovie("open.mpg");
  g_NoPresent = 1;
  // Evens out the flip chain before the video covers the game: one
  // uncounted present when the count is odd (full screen) or even (windowed).
  bool odd = (g_PresentCount & 1) != 0;
  if ((odd && g_Windowed == 0) || (!odd && g_Windowed == 1)) g_Device->Present(nullptr, nullptr, nullptr, nullptr);
  g_FrameNo = 13;
}

void MovieRun(HWND) {
  SetCursor(nullptr);

  // One event a frame, without waiting.
  if (g_MediaEvent) {
    LONG code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    if (SUCCEEDED(g_MediaEvent->GetEvent(&code, &param1, &param2, 0))) {
      if (code == EC_COMPLETE) g_NoPresent = 0;
      g_MediaEvent->FreeEventParams(code, param1, param2);
    }
  }
  for (int i = 0; i < g_InputDeviceCount; ++i)
    if (g_Input[i].Start != 0) g_NoPresent = 0;

  if (g_NoPresent == 0) {
    // Stopped, not released: the graph stays until exit. The end frame is
    // black; the title's init follows in the next frame.
    if (g_MediaControl) g_MediaControl->Stop();
    g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    g_FrameNo = 0;
  }
}
