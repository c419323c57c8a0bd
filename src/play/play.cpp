// Placeholder until the scene lands: init enters the run, the run does nothing.
#include "shell/shell.h"

void PlayInit(HWND) { g_FrameNo = 3; }
void PlayRun(HWND) {}
