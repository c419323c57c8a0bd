// Xvfb as the tests start it, on a free display of a range of their own.
// It listens on no TCP port and makes no socket file in /tmp/.X11-unix: only
// the abstract socket claims the display, and it goes with the process. A
// server that reports its display (-displayfd) keeps no lock file either, so
// even a killed one leaves nothing in /tmp; should one leave a lock file
// naming it all the same, Stop and Kill remove it. A server also gets SIGTERM
// when the test process that started it ends, however that ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace xserver {

// Built by appending: GCC 12 warns falsely about a literal + std::to_string.
inline std::string DisplayName(int display) {
  std::string name = ":";
  name += std::to_string(display);
  return name;
}

struct Server {
  pid_t pid = -1;
  int display = -1;  // -1: none could be started
  std::string Name() const { return DisplayName(display); }
};

// Where `program` is installed (in PATH); empty when it is not.
inline std::string Installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Where Xvfb is installed; empty when it is not.
inline std::string Program() { return Installed("Xvfb"); }

inline std::string LockFile(int display) {
  std::string lock = "/tmp/.X";
  lock += std::to_string(display);
  lock += "-lock";
  return lock;
}

namespace detail {
// Once the server has ended and was waited for: removes a lock file that
// names it; one that another server has taken over since stays.
inline void RemoveLeftovers(const Server& s) {
  const std::string lock = LockFile(s.display);
  std::FILE* f = std::fopen(lock.c_str(), "r");
  if (!f) return;
  long owner = -1;
  const bool named = std::fscanf(f, "%ld", &owner) == 1;
  std::fclose(f);
  if (named && owner == s.pid) unlink(lock.c_str());
}
}  // namespace detail

// Kills the server at once, as a crash does, waits for it and removes what it left.
inline void Kill(Server& s) {
  if (s.pid <= 0) return;
  kill(s.pid, SIGKILL);
  waitpid(s.pid, nullptr, 0);
  detail::RemoveLeftovers(s);
  s.pid = -1;
}

// Ends the server as its owner does (SIGTERM: it removes its own files), by
// force when it does not go within a few seconds; it has ended on return.
inline void Stop(Server& s) {
  if (s.pid <= 0) return;
  kill(s.pid, SIGTERM);
  for (int waited = 0; waitpid(s.pid, nullptr, WNOHANG) == 0; waited += 10) {
    if (waited == 5000) {
      kill(s.pid, SIGKILL);
      waitpid(s.pid, nullptr, 0);
      break;
    }
    usleep(10000);
  }
  detail::RemoveLeftovers(s);
  s.pid = -1;
}

// Starts Xvfb with `args` after the display name on the first free display of
// [first, last] and returns once it takes connections; display is -1 when
// none could be started.
inline Server Start(int first, int last, const std::vector<std::string>& args) {
  const std::string program = Program();
  if (program.empty()) return {};
  for (int n = first; n <= last; ++n) {
    if (access(LockFile(n).c_str(), F_OK) == 0) continue;  // taken by a server that keeps one
    std::vector<std::string> argv = {program, DisplayName(n), "-displayfd", "3", "-nolisten", "tcp",
                                     "-nolisten", "unix"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return {};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (ready[1] == 3)
        fcntl(3, F_SETFD, 0);
      else
        dup2(ready[1], 3);
      execv(cargv[0], cargv.data());
      _exit(127);
    }
    close(ready[1]);
    if (pid < 0) {
      close(ready[0]);
      return {};
    }
    // It writes its display number once it takes connections, and ends
    // without a word when another server has the display.
    std::string got;
    for (int waited = 0; waited < 15000 && got.find('\n') == std::string::npos; waited += 100) {
      pollfd p{ready[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[16];
      const ssize_t r = read(ready[0], buf, sizeof buf);
      if (r <= 0) break;
      got.append(buf, static_cast<std::size_t>(r));
    }
    close(ready[0]);
    Server s{pid, n};
    if (got.find('\n') != std::string::npos && std::atoi(got.c_str()) == n) return s;
    Stop(s);
  }
  return {};
}

}  // namespace xserver
