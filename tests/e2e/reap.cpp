// Runs a command and says how it ended as its parent sees it, which a shell's
// $? cannot: "exit N" or "signal N". Usage: e2e_reap PIDFILE ENDFILE CMD...
// The command's pid goes to PIDFILE as soon as it runs; ENDFILE gets the end.
#include <cerrno>
#include <cstdio>

#include "Child.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PIDFILE ENDFILE CMD...\n", argv[0]);
    return 2;
  }
  pid_t child = StartChild(argv + 3, argv[1]);
  if (child < 0) return 1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (std::FILE* f = std::fopen(argv[2], "w")) {
    WriteEnd(f, status);
    std::fclose(f);
  }
  return 0;
}
