#pragma once
// Starting the real `backlot` executable from a test: arguments passed straight to execv (no
// shell), output to files, optionally as another user or with no room to grow a file.
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace backlot::apptest {

struct ChildSetup {
  std::string out = "/dev/null", err = "/dev/null";  // where standard output and error go
  uid_t user = 0;                                      // 0: as we are
  bool fullDisk = false;                               // no file of the child can grow by a byte
};

// Forks and runs `args` (args[0] is the program). The child has no display: a run without
// --headless must refuse rather than open a window.
inline pid_t SpawnProcess(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    FILE* f = freopen(setup.out.c_str(), "w", stdout);
    FILE* g = freopen(setup.err.c_str(), "w", stderr);
    (void)f;
    (void)g;
    if (setup.fullDisk) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit none{0, 0};
      setrlimit(RLIMIT_FSIZE, &none);
    }
    if (setup.user != 0 && (setgid(setup.user) != 0 || setuid(setup.user) != 0)) _exit(126);
    std::vector<char*> argv;
    for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The child's exit status, or -1 when a signal ended it.
inline int WaitExitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunProcess(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
  return WaitExitStatus(SpawnProcess(args, setup));
}

}  // namespace backlot::apptest
