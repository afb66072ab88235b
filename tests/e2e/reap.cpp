// Runs a command and says how it ended as its parent sees it, which a shell's
// $? cannot: "exit N" or "signal N". Usage: e2e_reap PIDFILE ENDFILE CMD...
// The command's pid goes to PIDFILE as soon as it runs; ENDFILE gets the end.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PIDFILE ENDFILE CMD...\n", argv[0]);
    return 2;
  }
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  // Written in full before the file is named, so a reader never sees half.
  char temp[4096];
  std::snprintf(temp, sizeof temp, "%s.new", argv[1]);
  if (std::FILE* f = std::fopen(temp, "w")) {
    std::fprintf(f, "%d\n", int(child));
    std::fclose(f);
    std::rename(temp, argv[1]);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (std::FILE* f = std::fopen(argv[2], "w")) {
    if (WIFSIGNALED(status))
      std::fprintf(f, "signal %d\n", WTERMSIG(status));
    else
      std::fprintf(f, "exit %d\n", WEXITSTATUS(status));
    std::fclose(f);
  }
  return 0;
}
