// Placeholder until the scene lands: init enters the run, the run does nothing.
#include "shell/shell.h"

void Story4Init(HWND) { g_FrameNo = 31; }
void Story4Run(HWND) {}
