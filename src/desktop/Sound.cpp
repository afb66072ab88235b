// The sound's start: a try in a child process given a second, then the library's own
// start only where that found a device, and the cause said where it did not.
#include "Sound.h"

#include <allegro.h>
#ifdef SUBWAVE_WITH_ALSA
#include <alsa/asoundlib.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "present/Doze.h"

namespace {

constexpr int answerMs = 1000;

bool IsDirectory(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The home as the sound server's client finds it: HOME, else the account's.
std::string Home() {
  if (const char* home = std::getenv("HOME")) return home;
  const passwd* account = getpwuid(getuid());
  return account && account->pw_dir ? account->pw_dir : "";
}

// The client's folder for its cookie: under XDG_CONFIG_HOME, even a relative
// one, else under the home.
std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return config && config[0] ? std::string(config) + "/pulse" : Home() + "/.config/pulse";
}

// The client would make its cookie's folders where missing, not the game's to make: it gets
// one in memory; the player's own server lets the player in by who they are, not the cookie.
void KeepCookieOutOfMissingFolders() {
  if (std::getenv("PULSE_COOKIE") || IsDirectory(ConfigFolder().c_str())) return;
  int cookie = memfd_create("subwave-pulse-cookie", MFD_CLOEXEC);
  if (cookie < 0) return;
  if (ftruncate(cookie, 256) != 0) {
    close(cookie);
    return;
  }
  // Left open for the process's life: the client reads it by this name.
  std::string name = "/proc/self/fd/" + std::to_string(cookie);
  setenv("PULSE_COOKIE", name.c_str(), 0);
}

// The host's machine id, which names the client's runtime link: the first
// line of the system's id file, else the host name.
std::string MachineId() {
  char line[64] = "";
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::FILE* f = std::fopen(file, "re");
    bool read = f && std::fgets(line, sizeof line, f);
    if (f) std::fclose(f);
    line[std::strcspn(line, "\r\n")] = '\0';
    if (read && line[0]) return line;
  }
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  return host;
}

// The folder where the client looks for the player's own server: under
// XDG_RUNTIME_DIR, else through a link in its folder in the home.
std::string RuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) return std::string(runtime) + "/pulse";
  std::string pulse = Home() + "/.pulse";
  if (access(pulse.c_str(), F_OK) != 0) pulse = ConfigFolder();
  return pulse + "/" + MachineId() + "-runtime";
}

// A missing folder holds no server of the player's, and the client would make it: it gets one
// nothing can make, and still finds a server its configuration names, or the system's.
void KeepRuntimeOutOfMissingFolders() {
  if (std::getenv("PULSE_SERVER") || std::getenv("PULSE_RUNTIME_PATH")) return;
  if (!IsDirectory(RuntimeFolder().c_str())) setenv("PULSE_RUNTIME_PATH", "/dev/null/pulse", 0);
}

// What the first try found.
enum class Probe { device, none, files, memory, silentServer };

#ifdef SUBWAVE_WITH_ALSA
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// The library's ALSA device opened in a child killed after a second: a frozen sound server
// holds its client's connect as long as it is frozen, which would be the game's start.
Probe TryDevice() {
  const char* device = get_config_string("sound", "alsa_device", "default");
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0)
    return errno == EMFILE || errno == ENFILE ? Probe::files : Probe::none;
  pid_t child = fork();
  if (child < 0) {
    // No process for the try (a limit on processes or memory): the library's start as it is.
    close(answer[0]);
    close(answer[1]);
    return Probe::device;
  }
  if (child == 0) {
    // A quit signal to the game's process group ends the try at once.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(number, SIG_DFL);
    snd_lib_error_set_handler(Quiet);
    snd_pcm_t* pcm = nullptr;
    int result = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (result == 0) snd_pcm_close(pcm);
    ssize_t put = write(answer[1], &result, sizeof result);
    (void)put;
    _exit(0);
  }
  close(answer[1]);
  pollfd wait{answer[0], POLLIN, 0};
  int ready;
  while ((ready = poll(&wait, 1, answerMs)) < 0 && errno == EINTR) {
  }
  int result = -ENODEV;
  bool answered = ready > 0 && read(answer[0], &result, sizeof result) == sizeof result;
  close(answer[0]);
  if (!answered) kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!answered) return ready == 0 ? Probe::silentServer : Probe::none;
  if (result == 0) return Probe::device;
  if (result == -EMFILE || result == -ENFILE) return Probe::files;
  if (result == -ENOMEM || result == -EAGAIN) return Probe::memory;
  return Probe::none;
}
#else
Probe TryDevice() { return Probe::device; }
#endif

// The client says only that it could not connect, so a limit that leaves it too little room
// is named instead; it maps a 64 MiB pool and a stack, and opens some sixteen files.
constexpr long roomKb = 96 * 1024;
constexpr long roomFiles = 24;

long VirtualKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  long kb = 0;
  char line[128];
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmSize: %ld kB", &kb) == 1) break;
  if (f) std::fclose(f);
  return kb;
}

long OpenFiles() {
  long count = 0;
  for (int fd = 0; fd < 4096; ++fd) count += fcntl(fd, F_GETFD) != -1;
  return count;
}

// The limit on memory, in kB, when it leaves too little for the sound; else 0.
long TightMemory() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  long kb = static_cast<long>(limit.rlim_cur / 1024);
  return kb - VirtualKb() < roomKb ? kb : 0;
}

// The limit on open files when it leaves too few for the sound; else 0.
long TightFiles() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  long most = static_cast<long>(limit.rlim_cur);
  return most - OpenFiles() < roomFiles ? most : 0;
}

void Say(const std::string& why) {
  if (isatty(STDERR_FILENO)) std::fprintf(stderr, "subwave: %s; playing silently\n", why.c_str());
}

}  // namespace

void StartSound() {
  KeepCookieOutOfMissingFolders();
  KeepRuntimeOutOfMissingFolders();
  // The sound libraries' own lines (a read-only home, a missing device) go
  // nowhere while the sound starts; the game says what matters itself.
  std::fflush(stderr);
  int terminal = dup(STDERR_FILENO);
  int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (terminal >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  Probe found = TryDevice();
  bool started = false;
  if (found == Probe::device) {
    NoteSoundStart(true);
    started = install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0 && digi_driver &&
              digi_driver->id != DIGI_NONE;
    NoteSoundStart(false);
  }
  if (!started) {
    remove_sound();
    install_sound(DIGI_NONE, MIDI_NONE, nullptr);
  }
  std::string failure = started ? "" : allegro_error;
  if (terminal >= 0 && nowhere >= 0) dup2(terminal, STDERR_FILENO);
  if (terminal >= 0) close(terminal);
  if (nowhere >= 0) close(nowhere);
  if (started) return;
  long memory = TightMemory(), files = TightFiles();
  if (found == Probe::memory || (found != Probe::device && memory))
    Say("the memory limit" + (memory ? " (ulimit -v " + std::to_string(memory) + " kB)" : "") +
        " leaves too little for the sound");
  else if (found == Probe::files || (found != Probe::device && files))
    Say("the limit on open files" + (files ? " (ulimit -n " + std::to_string(files) + ")" : "") +
        " leaves too few for the sound");
  else if (found == Probe::silentServer)
    Say("the sound server did not answer within a second");
  else if (found == Probe::none)
    Say("no sound device");
  else
    Say(failure.empty() ? "the sound could not start" : "the sound could not start: " + failure);
}
