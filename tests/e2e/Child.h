// The command a watcher runs: started with its pid published, and its end
// said as its parent sees it.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Runs command (null-terminated) and writes its pid to pidFile; -1 where fork fails.
inline pid_t StartChild(char** command, const char* pidFile) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  // Written in full before the file is named, so a reader never sees half.
  std::string temp = std::string(pidFile) + ".new";
  if (std::FILE* f = std::fopen(temp.c_str(), "w")) {
    std::fprintf(f, "%d\n", int(child));
    std::fclose(f);
    std::rename(temp.c_str(), pidFile);
  }
  return child;
}

// "exit N" or "signal N", which a shell's $? cannot tell apart.
inline void WriteEnd(std::FILE* f, int status) {
  if (WIFSIGNALED(status))
    std::fprintf(f, "signal %d\n", WTERMSIG(status));
  else
    std::fprintf(f, "exit %d\n", WEXITSTATUS(status));
}
