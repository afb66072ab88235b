// The game's stand-in for the library's background thread, driven through the
// library's own table as the library drives it, without the library started:
// a start that fails, functions that end the thread or change its table from
// inside a beat, and every signal blocked on the game's threads from the start.
#include <allegro.h>
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "Library.h"
#include "Present.h"
#include "Threads.h"

// The signal mask of the last thread made, at its first instruction: the C
// library's pthread_create, wrapped here for every caller in the process,
// notes it before the thread's own code runs.
namespace {
sigset_t entryMask;
std::atomic<bool> entered{false};

struct Entry {
  void* (*run)(void*);
  void* argument;
};

void* NoteMaskAndRun(void* p) {
  Entry e = *static_cast<Entry*>(p);
  delete static_cast<Entry*>(p);
  pthread_sigmask(SIG_BLOCK, nullptr, &entryMask);
  entered = true;
  return e.run(e.argument);
}
}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*run)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  auto* entry = new Entry{run, argument};
  int result = create(thread, attributes, NoteMaskAndRun, entry);
  if (result != 0) delete entry;
  return result;
}

namespace {

// The library's table of the thread, as the library calls through it.
library::BackgroundThread Table() { return library::InstalledBackgroundThread(); }

class ThreadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TakeOverBackgroundThread(); }

  void SetUp() override {
    if (!(PresentPartsInUse() & presentThread))
      GTEST_SKIP() << "the library keeps its own thread here";
  }

  // Waits, a few seconds at most, for a function on the thread to get so far;
  // a thread that hung never does.
  static bool Reached(const std::atomic<int>& step, int wanted) {
    for (int i = 0; i < 500 && step.load() < wanted; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return step.load() >= wanted;
  }
};

// From here on this process can make no thread: the kernel refuses clone as
// it does a process at its limit of threads.
void RefuseNewThreads() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    _exit(3);
}

void* Nothing(void*) { return nullptr; }

void* Sleep(void*) {
  sleep(30);
  return nullptr;
}

// The library's shutdown calls exit whether or not the start worked. After a
// thread of an earlier start has come and gone, the next thread made (the
// library's timer's, say) takes its place and its id; a failed start then
// must not join that one. In a child process, which a hang ends after 5 s.
TEST_F(ThreadTest, AStartThatFailedLeavesNoThreadToJoin) {
  ASSERT_EQ(Table().init(), 0);
  Table().exit();
  EXPECT_EXIT(
      {
        alarm(5);
        pthread_t other;
        if (pthread_create(&other, nullptr, Sleep, nullptr) != 0) _exit(4);
        RefuseNewThreads();
        if (Table().init() == 0) _exit(2);
        Table().exit();
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

std::atomic<int> endingStep{0};
void EndTheThread(int) {
  if (endingStep.exchange(1) != 0) return;
  Table().exit();
  endingStep = 2;
}

TEST_F(ThreadTest, AFunctionThatEndsTheThreadDoesNotWaitForItself) {
  ASSERT_EQ(Table().init(), 0);
  ASSERT_EQ(Table().registerFunction(EndTheThread), 0);
  EXPECT_TRUE(Reached(endingStep, 2)) << "the thread hung in its own exit";
  // Ended already: the library's own exit after it finds nothing to stop.
  Table().exit();
}

std::atomic<int> leavingStep{0};
void LeaveTheTable(int) {
  if (leavingStep.exchange(1) != 0) return;
  Table().unregisterFunction(LeaveTheTable);
  leavingStep = 2;
}
std::atomic<int> beats{0};
void Count(int) { ++beats; }

TEST_F(ThreadTest, AFunctionCanTakeItselfOutOfTheTableAndTheOthersGoOn) {
  ASSERT_EQ(Table().init(), 0);
  ASSERT_EQ(Table().registerFunction(LeaveTheTable), 0);
  ASSERT_EQ(Table().registerFunction(Count), 0);
  EXPECT_TRUE(Reached(leavingStep, 2)) << "the thread hung taking the function out";
  int before = beats.load();
  EXPECT_TRUE(Reached(beats, before + 3)) << "the other functions stopped";
  // Once disabled, nothing runs until enabled again.
  Table().disable();
  int held = beats.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(beats.load(), held);
  Table().enable();
  EXPECT_TRUE(Reached(beats, held + 1));
  Table().exit();
}

// Every signal but those none can block: blocked in `mask`; `what` names it.
void ExpectEverySignalBlocked(const sigset_t& mask, const char* what) {
  sigset_t all;
  sigfillset(&all);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP || !sigismember(&all, sig)) continue;
    EXPECT_TRUE(sigismember(&mask, sig)) << "signal " << sig << " open " << what;
  }
}

// A signal that reached a thread of the game's before it blocked them would be
// handled there, beside the main thread: each thread blocks them all from its
// first instruction on, and its creator's own mask stays as it was.
TEST(GameThreads, StartWithEverySignalBlocked) {
  sigset_t none, before, after;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, &before);
  entered = false;
  pthread_t thread;
  ASSERT_TRUE(StartThread(&thread, nullptr, Nothing, nullptr));
  pthread_join(thread, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, &after);
  ASSERT_TRUE(entered);
  ExpectEverySignalBlocked(entryMask, "on the new thread");
  for (int sig = 1; sig < NSIG; ++sig)
    EXPECT_FALSE(sigismember(&after, sig)) << "signal " << sig << " left blocked on its creator";
}

TEST_F(ThreadTest, TheBackgroundThreadBlocksEverySignalFromItsStart) {
  sigset_t none, before;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, &before);
  entered = false;
  ASSERT_EQ(Table().init(), 0);
  Table().exit();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(entered);
  ExpectEverySignalBlocked(entryMask, "on the background thread");
}

}  // namespace
