// The monitors a full screen can go on, read from real X servers with RandR,
// Xinerama, both and neither, and the one it goes on: the one with most of
// the window, else the first, passing over monitors of no area or too small.
#include "Monitors.h"

#include <gtest/gtest.h>

// Xlib's macros after GoogleTest, whose names they would take.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace {

TEST(Monitors, TheFullScreenGoesOnTheMonitorWithMostOfTheWindow) {
  const Area sideBySide[] = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  const Area unequal[] = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
  const Area withBad[] = {{0, 0, 0, 0}, {0, 0, 400, 300}, {400, 0, 1920, 1080}};
  const struct {
    const char* name;
    const Area* monitors;
    int count;
    Area window;
    int expected;
  } cases[] = {
      {"on the left", sideBySide, 2, {100, 100, 480, 360}, 0},
      {"on the right", sideBySide, 2, {2000, 100, 480, 360}, 1},
      {"across the seam, more on the right", sideBySide, 2, {1700, 0, 480, 360}, 1},
      {"across the seam, more on the left", sideBySide, 2, {1600, 0, 480, 360}, 0},
      {"on none: the first", sideBySide, 2, {5000, 5000, 480, 360}, 0},
      {"beside a smaller monitor", unequal, 2, {1200, 0, 480, 360}, 1},
      {"on a monitor of no area, or one too small", withBad, 3, {0, 0, 480, 360}, 2},
      {"no monitor can take the game", withBad, 2, {0, 0, 480, 360}, -1},
      {"no monitors", sideBySide, 0, {0, 0, 480, 360}, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PickMonitor(c.monitors, c.count, c.window, 480, 360), c.expected) << c.name;
}

// An Xvfb of the test's own, in a home of its own, on the display it picks
// itself; ended by SIGTERM, or by SIGKILL when that has not ended it in 5 s.
class Server {
 public:
  explicit Server(const std::string& options) {
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
    std::istringstream words(options);
    for (std::string word; words >> word;) args.push_back(word);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      // A test killed outright takes its server with it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The write end kept open across exec as fd 3, even where it is 3 already.
      if (fds[1] == 3)
        fcntl(3, F_SETFD, 0);
      else
        dup2(fds[1], 3);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      setenv("HOME", home.path.c_str(), 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display's number once it takes clients.
    pollfd ready = {fds[0], POLLIN, 0};
    char number[16] = {};
    if (pid > 0 && poll(&ready, 1, 20000) == 1 && read(fds[0], number, sizeof number - 1) > 0)
      display = XOpenDisplay((":" + std::string(number, strcspn(number, "\n"))).c_str());
    close(fds[0]);
  }
  ~Server() {
    if (display) XCloseDisplay(display);
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  TempDir home;
  pid_t pid = -1;
  Display* display = nullptr;
};

// The screen split into halves as RandR 1.5 monitors, as xrandr --setmonitor
// does: the left half on the screen's output, the right on none.
void SplitScreen(Display* d) {
  Window root = DefaultRootWindow(d);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, root);
  ASSERT_TRUE(resources && resources->noutput > 0);
  RROutput output = resources->outputs[0];
  const char* names[] = {"L", "R"};
  for (int i = 0; i < 2; ++i) {
    XRRMonitorInfo m{};
    m.name = XInternAtom(d, names[i], False);
    m.x = 1920 * i;
    m.width = 1920;
    m.height = 1080;
    m.mwidth = 510;
    m.mheight = 290;
    m.noutput = 1 - i;
    m.outputs = &output;
    XRRSetMonitor(d, root, &m);
  }
  XRRFreeScreenResources(resources);
  XSync(d, False);
}

std::string Named(const Area& a) {
  return std::to_string(a.w) + "x" + std::to_string(a.h) + "+" + std::to_string(a.x) + "+" +
         std::to_string(a.y);
}

TEST(Monitors, AreReadFromRandrOrXineramaWhicheverNamesMoreElseTheScreen) {
  const char* twoScreens = " -screen 0 1920x1080x24 -screen 1 1280x1600x24";
  // Xvfb puts every screen of Xinerama's at the origin; the second reaches
  // lower, where the window lies on it alone.
  const std::vector<Area> twoHeads = {{0, 0, 1920, 1080}, {0, 0, 1280, 1600}};
  const struct {
    const char* name;
    std::string options;
    bool split;
    std::vector<Area> expected;
    Area window;
    int picked;
  } cases[] = {
      // Xinerama's requests are answered there from RandR's own list.
      {"RandR alone",
       "-screen 0 3840x1080x24",
       true,
       {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
       {2400, 300, 480, 360},
       1},
      {"Xinerama alone",
       std::string("+xinerama -extension RANDR") + twoScreens,
       false,
       twoHeads,
       {100, 1200, 480, 360},
       1},
      // RandR names the first screen alone there.
      {"both, Xinerama naming more",
       std::string("+xinerama") + twoScreens,
       false,
       twoHeads,
       {100, 1200, 480, 360},
       1},
      {"neither: the whole screen",
       "-extension RANDR -screen 0 1024x768x24",
       false,
       {{0, 0, 1024, 768}},
       {300, 200, 480, 360},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(c.options);
    ASSERT_NE(server.display, nullptr) << "Xvfb did not start";
    if (c.split) SplitScreen(server.display);
    Area monitors[maxMonitors];
    int count = ReadMonitors(server.display, monitors, maxMonitors);
    std::vector<std::string> read, expected;
    for (int i = 0; i < count; ++i) read.push_back(Named(monitors[i]));
    for (const Area& e : c.expected) expected.push_back(Named(e));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(PickMonitor(monitors, count, c.window, 480, 360), c.picked);
    EXPECT_EQ(ReadMonitors(server.display, monitors, 1), 1) << "a list cut short";
  }
}

}  // namespace
