// The library's MIT-SHM segment marked for removal once the X server has it.
#include "present/SharedImage.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#endif

void ReleaseSharedImageOnExit() {
#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_XWINDOWS_WITH_SHM)
  // The library marks its segment only when it destroys the image, so an
  // _exit, a fatal signal or SIGKILL would leave it in the system until
  // reboot. Linux keeps a marked segment while anyone has it attached: once
  // the server's attach is through (the sync), marking it costs nothing.
  XLOCK();
  if (_xwin.display && _xwin.ximage && _xwin.use_shm) {
    XSync(_xwin.display, False);
    shmctl(_xwin.shminfo.shmid, IPC_RMID, nullptr);
  }
  XUNLOCK();
#endif
}
