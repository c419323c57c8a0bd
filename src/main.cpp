// The executable's entry: hands over to the game's WinMain.
#include <malloc.h>

#include "platform/win32.h"

int main() {
  // Pictures are freed and loaded again at every scene change; with a fixed
  // threshold their buffers come from and go back to the system instead of
  // lingering in the heap, which keeps the game's memory flat.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024);
  return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
}
