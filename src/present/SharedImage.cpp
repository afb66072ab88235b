// The MIT-SHM segments of the library's screen image and of the game's own
// frames, each marked for removal before anything waits with it unmarked.
#include "present/SharedImage.h"

#include <cerrno>

#include "Library.h"

#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_XWINDOWS_WITH_SHM) && defined(__linux__)
#include <dlfcn.h>
#include <sys/shm.h>

// A segment the library marks only as it destroys it outlives a SIGKILL: each is marked as
// it is made, as Linux allows; without the C library's calls there is no shared memory.
namespace {

using Get = int (*)(key_t, size_t, int);
using At = void* (*)(int, const void*, int);
// Looked up at load, so that no lookup runs between a segment's making and its mark.
const Get libcShmget = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "shmget"));
const At libcShmat = reinterpret_cast<At>(dlsym(RTLD_NEXT, "shmat"));
void* const failed = reinterpret_cast<void*>(-1);

// The first attachment of the latest segment made, until its maker attaches it.
int heldId = -1;
void* held = failed;

}  // namespace

extern "C" int shmget(key_t key, size_t size, int flags) {
  if (!libcShmget || !libcShmat) {
    errno = ENOSYS;
    return -1;
  }
  int id = libcShmget(key, size, flags);
  if (id < 0 || key != IPC_PRIVATE) return id;
  void* at = libcShmat(id, nullptr, 0);
  shmctl(id, IPC_RMID, nullptr);
  // Not attached, the mark has freed it already: its maker finds none.
  if (at == failed) return -1;
  if (held != failed) shmdt(held);
  heldId = id;
  held = at;
  return id;
}

extern "C" void* shmat(int id, const void* address, int flags) {
  if (!libcShmat) {
    errno = ENOSYS;
    return failed;
  }
  void* at = libcShmat(id, address, flags);
  if (id == heldId && held != failed) {
    shmdt(held);
    held = failed;
    heldId = -1;
  }
  return at;
}
#endif

void ReleaseSharedImageOnExit() {
#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_XWINDOWS_WITH_SHM) && !defined(__linux__)
  // Elsewhere a marked segment cannot be attached any more: it is marked once
  // the server's attach is through (the sync).
  library::XLock held;
  if (library::ImageMade() && library::SharedSegment()) {
    XSync(library::XDisplay(), False);
    shmctl(library::SharedSegment()->shmid, IPC_RMID, nullptr);
  }
#endif
}
