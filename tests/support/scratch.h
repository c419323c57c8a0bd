// One scratch folder per test process, under $TMPDIR (or /tmp), made when it
// is first asked for and removed with all it holds when the process ends:
// also after a failed assertion, which ends the test but not the process.
// Test processes run side by side, so each has a folder of its own.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace scratch {

namespace detail {
struct Folder {
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/yura-" + program_invocation_short_name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "no scratch folder: %s: %s\n", pattern.c_str(), std::strerror(errno));
      std::abort();
    }
    path = pattern;
  }
  ~Folder() {
    // A forked child (a death test) inherits the folder but leaves it to its parent.
    std::error_code ec;
    if (getpid() == owner) std::filesystem::remove_all(path, ec);
  }
  std::string path;
  pid_t owner = getpid();
};
}  // namespace detail

// The folder; a process that cannot make it ends at once.
inline const std::string& Dir() {
  static detail::Folder folder;
  return folder.path;
}

// A path in the folder, for a file or a folder the caller makes.
inline std::string Path(const std::string& name) { return Dir() + "/" + name; }

}  // namespace scratch
