// The watch over a screen-mode switch, in a real window: a nudge still on its
// way when its switch ends leaves the next switch its own deadline.
#include <allegro.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Library.h"
#include "ModeSwitch.h"
#include "System.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the test holds back and sees: guarded by m.
std::mutex m;
std::condition_variable changed;
int nudges = 0;
Clock::time_point lastNudge;
// The first nudge waits until the next switch has begun.
bool nextSwitchBegun = false;
bool watchingSwitches = false;

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Holds the library's X lock on a thread of its own until let go, so that a
// switch under way waits, as one whose window never shows does.
class XLockHeld {
 public:
  XLockHeld() {
    std::unique_lock<std::mutex> l(m);
    holder = std::thread([this] {
      library::XLock x;
      std::unique_lock<std::mutex> l(m);
      held = true;
      changed.notify_all();
      changed.wait(l, [this] { return released; });
    });
    changed.wait(l, [this] { return held; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> l(m);
      released = true;
      changed.notify_all();
    }
    holder.join();
  }

 private:
  std::thread holder;
  bool held = false;
  bool released = false;
};

// Waits, a generous time at most, for pred under m.
template <typename P>
bool Await(std::unique_lock<std::mutex>& l, P pred) {
  return changed.wait_for(l, std::chrono::seconds(10), pred);
}

}  // namespace

// The watch's nudges, counted and timed; the first held back as asked.
extern "C" Status XSendEvent(Display* d, Window w, Bool propagate, long mask, XEvent* event) {
  static auto send = Real<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
  {
    std::unique_lock<std::mutex> l(m);
    ++nudges;
    lastNudge = Clock::now();
    changed.notify_all();
    if (nudges == 1) Await(l, [] { return nextSwitchBegun; });
  }
  return send(d, w, propagate, mask, event);
}

// The library's mode set, called once the watch has taken the switch on.
extern "C" int set_gfx_mode(int card, int w, int h, int v_w, int v_h) {
  static auto set = Real<int (*)(int, int, int, int, int)>("set_gfx_mode");
  {
    std::lock_guard<std::mutex> l(m);
    if (watchingSwitches && nudges > 0) nextSwitchBegun = true;
    changed.notify_all();
  }
  return set(card, w, h, v_w, v_h);
}

namespace {

TEST(ModeSwitch, ANudgeOnItsWayLeavesTheNextSwitchItsOwnDeadline) {
  // A home of its own, for what the game writes there when it starts.
  TempDir home;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    setenv(name, home.path.c_str(), 1);
  System system;
  ASSERT_EQ(system.Failure(), nullptr) << "is DISPLAY set?";
  watchingSwitches = true;

  // The first switch waits past its deadline; its nudge is held on its way
  // until the next switch has begun.
  XLockHeld first;
  std::thread firstSwitch([] { SetGfxModeWithin(GFX_AUTODETECT_WINDOWED, 480, 360); });
  {
    std::unique_lock<std::mutex> l(m);
    EXPECT_TRUE(Await(l, [] { return nudges == 1; })) << "the first switch was never nudged";
  }
  first.Release();
  firstSwitch.join();

  // The next switch waits too, while the first's nudge goes on its way.
  XLockHeld next;
  Clock::time_point begun = Clock::now();
  std::thread nextSwitch([] { SetGfxModeWithin(GFX_AUTODETECT_WINDOWED, 480, 360); });
  Clock::time_point nudged;
  {
    std::unique_lock<std::mutex> l(m);
    EXPECT_TRUE(Await(l, [] { return nudges == 2; })) << "the next switch was never nudged";
    nudged = lastNudge;
  }
  next.Release();
  nextSwitch.join();
  // Its deadline is 2 s; a nudge after a tenth of that is the stale one's.
  EXPECT_GT(std::chrono::duration_cast<std::chrono::milliseconds>(nudged - begun).count(), 1500)
      << "ms from the next switch to its first nudge";
}

}  // namespace
