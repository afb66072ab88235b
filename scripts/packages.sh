# The Debian packages Subwave needs, by purpose. Sourced by the other scripts.
build_packages="cmake g++ make pkg-config liballegro4-dev libasound2-dev"
# freepats is the General MIDI patch set that plays the tune.
play_packages="freepats"
test_packages="googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev \
  xvfb xdotool x11-utils imagemagick pulseaudio pulseaudio-utils libasound2-plugins sox \
  desktop-file-utils"
# Two Debian games on the same library, run beside Subwave by the CPU benchmark
# as yardsticks; only scripts/bench installs them.
bench_packages="alex4 garden-of-coloured-lights"
