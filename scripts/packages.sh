# The Debian packages Subwave needs, by purpose. Sourced by scripts/setup.
# shellcheck shell=bash disable=SC2034 # the lists are read by the scripts that source this
# To build: the compiler and tools, Allegro, ALSA (to quiet its complaints),
# X RENDER (the server scales full-screen frames), RandR and Xinerama (the
# monitors) and zlib (the icons' PNGs).
build_packages="cmake g++ make pkg-config liballegro4-dev libasound2-dev libxrender-dev libxrandr-dev libxinerama-dev zlib1g-dev"
# freepats is the General MIDI patch set that plays the tune.
play_packages="freepats"
# The test libraries, the fuzzers' compiler, a private X server and its
# tools (xrandr among them, to resize it in play), a sound server to hear the
# game through, the desktops of the desktop matrix (window managers, sway with
# its Xwayland and screenshots, and the tools that drive them), FUSE to serve
# the gamepad tests a joystick device, the tools that build and check the
# package and its files, and shellcheck for the project's shell scripts.
# The clang runtime that the fuzzers need is looked up by scripts/setup, as
# its package's name changes with clang's version.
test_packages="googletest libgtest-dev libbenchmark-dev clang \
  xvfb xdotool x11-utils x11-xserver-utils imagemagick pulseaudio pulseaudio-utils \
  libasound2-plugins sox fuse3 libfuse3-dev \
  openbox icewm fluxbox metacity mutter sway grim xwayland wmctrl python3-xlib \
  dpkg-dev lintian appstream desktop-file-utils man-db shellcheck"
# Two Debian games on the same library, run beside Subwave by the CPU benchmark
# as yardsticks; only scripts/bench installs them.
bench_packages="alex4 garden-of-coloured-lights"
