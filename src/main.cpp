// The executable's entry: readies the process, then hands over to the game's
// WinMain.
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/win32.h"

namespace {

// A launcher or service manager may start the game with standard input,
// output or error closed. The next file opened would take that number, and
// the display connection would then receive what is written to standard
// error. Runs from the pre-initialisers, before any library's start-up code.
// Where /dev/null cannot be opened (a chroot without /dev), the root folder
// holds the number: a read from it fails at once (a folder), a write too
// (not open for writing), so nothing waits and nothing lands anywhere. A pipe
// would not do: with no reader a write raises SIGPIPE, which ends a process
// that has not yet ignored it, and with one a write blocks once it is full.
// O_PATH, which needs no right to read the folder, comes last.
void OpenClosedStandardStreams(int, char**, char**) {
  for (int fd = 0; fd <= 2; ++fd)
    // An open always takes the lowest free number, here fd itself.
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) == -1 &&
        open("/", O_RDONLY | O_DIRECTORY) == -1)
      open("/", O_PATH | O_DIRECTORY);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const g_openStreams)(int, char**, char**) =
    OpenClosedStandardStreams;

// What only the game's data holds; a folder with any of it is used as it
// is, however little else is there (a damaged copy shows its boxes).
bool HoldsGameData(const std::string& dir) {
  static const char* const kEntries[] = {"img/back", "img/char", "img/moji", "img/moji2",
                                         "music/BGM", "music/SE", "mid/menu.mid", "open.mpg"};
  for (const char* entry : kEntries) {
    struct stat st;
    if (stat((dir + "/" + entry).c_str(), &st) == 0) return true;
  }
  return false;
}

// The game opens its data by paths relative to the current folder, as a
// Windows program started from its icon runs in its own folder. Started
// elsewhere (from a desktop launcher, in the home folder), it takes the data
// folder beside its executable, where the build puts it.
void FindDataFolder() {
  char cwd[PATH_MAX];
  const std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
  if (HoldsGameData(here)) return;
  std::string beside;
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  if (n > 0 && n < static_cast<ssize_t>(sizeof exe)) {
    beside.assign(exe, static_cast<std::size_t>(n));
    beside.erase(beside.rfind('/') + 1);
    beside += "data";
    if (HoldsGameData(beside) && chdir(beside.c_str()) == 0) return;
  }
  // Each load that fails then shows its own box, as ever.
  std::fprintf(stderr, "yurapone: no game data in %s%s%s\n", here.c_str(), beside.empty() ? "" : " nor in ",
               beside.c_str());
}

}  // namespace

int main() {
  // A closed pipe on standard error (the game's output piped into a pager
  // that has ended) must not end the game; a failed write is just lost.
  signal(SIGPIPE, SIG_IGN);
  FindDataFolder();
  // Pictures are freed and loaded again at every scene change; with a fixed
  // threshold their buffers come from and go back to the system instead of
  // lingering in the heap, which keeps the game's memory flat.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024);
  return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
}
