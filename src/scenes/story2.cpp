// Placeholder until the scene lands: init enters the run, the run does nothing.
#include "shell/shell.h"

void Story2Init(HWND) { g_FrameNo = 27; }
void Story2Run(HWND) {}
