// Placeholder until the scene lands: init enters the run, the run does nothing.
#include "shell/shell.h"

void Story3Init(HWND) { g_FrameNo = 29; }
void Story3Run(HWND) {}
