// The executable's entry: hands over to the game's WinMain.
#include "platform/win32.h"

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT); }
