// Placeholder until the scene lands: init enters the run, the run does nothing.
#include "shell/shell.h"

void Story1Init(HWND) { g_FrameNo = 25; }
void Story1Run(HWND) {}
