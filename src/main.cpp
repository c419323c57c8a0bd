// The executable's entry: readies the process, then hands over to the game's
// WinMain.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32.h"

namespace {

// A launcher or service manager may start the game with standard input,
// output or error closed. The next file opened would take that number, and
// the display connection would then receive what is written to standard
// error. Runs from the pre-initialisers, before any library's start-up code.
void OpenClosedStandardStreams(int, char**, char**) {
  for (int fd = 0; fd <= 2; ++fd)
    // An open always takes the lowest free number, here fd itself.
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const g_openStreams)(int, char**, char**) =
    OpenClosedStandardStreams;

}  // namespace

int main() {
  // A closed pipe on standard error (the game's output piped into a pager
  // that has ended) must not end the game; a failed write is just lost.
  signal(SIGPIPE, SIG_IGN);
  // Pictures are freed and loaded again at every scene change; with a fixed
  // threshold their buffers come from and go back to the system instead of
  // lingering in the heap, which keeps the game's memory flat.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024);
  return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
}
