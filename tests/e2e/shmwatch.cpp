// Runs a command and watches the system's shared-memory segments while it
// runs: at the first segment of the command's own that is not marked for
// removal (its mode lacking SHM_DEST, 01000) while the command's main thread,
// which makes them, waits in any system call but the three that make, attach
// and mark a segment, the command is killed at once with SIGKILL, as any
// moment may kill a game, and the segment named. A segment cannot be made
// already marked; what must never happen is a wait (a round trip to the X
// server, a window's mapping) with one unmarked.
// Usage: e2e_shmwatch PIDFILE REPORTFILE CMD...; REPORTFILE gets "clean N"
// (N readings of the list) or "unmarked SHMID MODE", then how it ended.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "Child.h"

namespace {

// The first segment in /proc/sysvipc/shm's text whose creator is pid and
// that is not marked, as "SHMID MODE"; empty when there is none.
std::string Unmarked(const std::string& list, pid_t pid) {
  std::istringstream lines(list);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    long key, id, size, creator;
    std::string mode;
    if (!(fields >> key >> id >> mode >> size >> creator)) continue;
    if (creator == pid && !(std::strtol(mode.c_str(), nullptr, 8) & 01000))
      return std::to_string(id) + " " + mode;
  }
  return "";
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[16384];
  lseek(fd, 0, SEEK_SET);
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(got));
  return text;
}

// Whether the main thread of pid is blocked in a system call other than
// shmget, shmat and shmctl ("running" when it is on its way, or preempted).
std::string lastCall;
bool Waiting(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char word[32] = "";
  bool read = std::fscanf(f, "%31s", word) == 1;
  std::fclose(f);
  lastCall = word;
  if (!read || std::strcmp(word, "running") == 0) return false;
  long call = std::strtol(word, nullptr, 10);
  return call != SYS_shmget && call != SYS_shmat && call != SYS_shmctl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PIDFILE REPORTFILE CMD...\n", argv[0]);
    return 2;
  }
  int list = open("/proc/sysvipc/shm", O_RDONLY | O_CLOEXEC);
  if (list < 0) {
    std::perror("/proc/sysvipc/shm");
    return 2;
  }
  pid_t child = StartChild(argv + 3, argv[1]);
  if (child < 0) return 1;
  std::string found;
  long readings = 0;
  int status = 0;
  while (true) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    found = Unmarked(ReadAll(list), child);
    ++readings;
    // Unmarked before the thread was seen waiting and still after it: it
    // waited with the segment unmarked. (The list is read first, then the
    // thread, which may have marked it and gone on to wait meanwhile.)
    if (!found.empty() && !(Waiting(child) && Unmarked(ReadAll(list), child) == found)) {
      found.clear();
      continue;
    }
    if (!found.empty()) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
  }
  if (std::FILE* f = std::fopen(argv[2], "w")) {
    if (found.empty())
      std::fprintf(f, "clean %ld\n", readings);
    else
      std::fprintf(f, "unmarked %s, its maker in system call %s\n", found.c_str(),
                   lastCall.c_str());
    WriteEnd(f, status);
    std::fclose(f);
  }
  return 0;
}
