#!/usr/bin/env bash
# The real game on the desktops players run it on: real window managers in a
# private Xvfb, and Xwayland under a headless sway, at scale 1 and 2.
# Usage: matrix.sh DESKTOP, one row of the table below (CTest runs each row as
# a test of its own); with E2E_KEEP=DIR the screenshots are kept there.
set -u
here=$(cd "$(dirname "$0")" && pwd)
self="$here/$(basename "$0")"
name=${1:?usage: matrix.sh DESKTOP}
phase=${2:-main}
# From CTest: the game, its data directory, the screenshot probe, the icons
# built for the menu entry, and the source tree.
: "${SUBWAVE:?}" "${DATA:?}" "${PROBE:?}" "${ICONS:?}" "${SOURCE:?}"

# The desktops: name, kind (x11: a window manager on Xvfb; sway: Xwayland
# under sway, with the output's scale), the command that starts it, and
# whether it shows a panel the full screen must cover.
desktop() {
  [ "$1" = "$name" ] || return 0
  kind=$2 panel=$3
  shift 3
  start_cmd=("$@")
  found=1
}
found=0
desktop openbox x11 no openbox
desktop icewm x11 yes icewm
desktop fluxbox x11 yes fluxbox
desktop metacity x11 no metacity
desktop mutter x11 no mutter --x11 --replace
desktop sway sway no 1
desktop sway-hidpi sway no 2
[ "$found" = 1 ] || { echo "matrix.sh: no desktop named $name" >&2; exit 2; }

# The checks that a desktop cannot pass yet: a feature the game has not got,
# or a fault of the game's seen there. Each is skipped, saying why; taking
# its line out of this table turns it on. "DESKTOP:check" names one desktop.
declare -A missing=(
)
skipped="" absent=""
# live CHECK: succeeds when the check runs here; otherwise says why not.
live() {
  local why="" na
  # MATRIX_TRY="CHECK..." runs those checks even so, to see where they stand.
  [[ " ${MATRIX_TRY:-} " == *" $1 "* ]] || why=${missing[$1]:-${missing[$name:$1]:-}}
  na=$(not_here "$1")
  if [ -n "$na" ]; then
    echo "not here: $1: $na"
    absent="$absent $1"
    return 1
  fi
  [ -z "$why" ] && return 0
  echo "skip: $1: $why"
  skipped="$skipped $1"
  return 1
}
# not_here CHECK: why a check has no meaning on this desktop, or nothing.
not_here() {
  case "$kind:$1" in
    sway:minimise) echo "sway has no minimised state for a window" ;;
    sway:monitors) echo "monitors there are the compositor's outputs, not xrandr's" ;;
  esac
  case "$panel:$1" in
    no:panel) echo "this desktop has no panel" ;;
  esac
}

# Each run has an X server of its own: a private Xvfb, or the Xwayland of
# the sway that the inner run starts itself; and a fresh home (below).
if [ -z "${MATRIX_INNER:-}" ]; then
  export MATRIX_INNER=1
  if [ "$kind" = x11 ]; then
    XVFB_SCREEN=${MATRIX_SCREEN:-1024x768x24} exec "$here/../xvfb-run.sh" "$self" "$name" "$phase"
  fi
  # sway refuses to run as root: then it and every X client run as nobody.
  if [ "$(id -u)" = 0 ]; then
    user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${user[@]}" test -x "$SUBWAVE" -a -r "$DATA/space.bmp" -a -x "$PROBE" || {
      echo "skip: the build cannot be read by the unprivileged user that sway needs"
      exit 77
    }
    exec "${user[@]}" env -i PATH="$PATH" MATRIX_INNER=1 SUBWAVE="$SUBWAVE" DATA="$DATA" PROBE="$PROBE" \
      ICONS="$ICONS" SOURCE="$SOURCE" E2E_KEEP="${E2E_KEEP:-}" MATRIX_TRY="${MATRIX_TRY:-}" TMPDIR=/tmp \
      "$self" "$name" "$phase"
  fi
  exec "$self" "$name" "$phase"
fi

# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
. "$here/../e2e/lib.sh"
# Debian 13's sway now and then loses an X window as it is mapped (xmessage
# too): X shows it viewable, sway's tree has no view of it, and the output
# shows none of it. A check that fails so is sway's: the run is skipped.
if [ "$kind" = sway ]; then
  fail() {
    local w lost=""
    for w in $(xdotool search --classname '^subwave$' 2>/dev/null); do
      xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
      xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: no' || continue
      swaymsg -t get_tree 2>/dev/null | grep -qE "\"window\": $w([^0-9]|\$)" || lost="$lost $w"
    done
    if [ -n "$lost" ]; then
      echo "skip: sway has no view of the game's viewable window$lost: $*"
      exit 77
    fi
    echo "FAIL: $*" >&2
    exit 1
  }
fi
chmod 755 "$e2e_dir"
export HOME="$e2e_dir/home" XDG_CONFIG_HOME="$e2e_dir/home/.config" XDG_CACHE_HOME="$e2e_dir/home/.cache"
mkdir -p "$HOME"
# fluxbox's style runs fbsetbg, which finds no program to set a background
# with here and says so in a window of its own, over the game's screenshots.
[ "$name" = fluxbox ] && mkdir -p "$HOME/.fluxbox" && echo "background: none" >"$HOME/.fluxbox/overlay"

# --- the desktop's own ways: starting, screenshots, closing, switching ---

scale=1
if [ "$kind" = x11 ]; then
  hold_display || fail "no X display"
  "${start_cmd[@]}" >"$e2e_dir/wm.log" 2>&1 &
  wm_pid=$!
  helper_pids="$helper_pids $wm_pid"
  end=$((SECONDS + 10))
  until wmctrl -m >/dev/null 2>&1; do
    kill -0 "$!" 2>/dev/null || fail "$name did not start: $(tail -3 "$e2e_dir/wm.log")"
    [ $SECONDS -lt $end ] || fail "$name did not take the screen in 10 s"
    sleep 0.1
  done
else
  scale=${start_cmd[0]}
  export XDG_RUNTIME_DIR="$e2e_dir/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  cat >"$e2e_dir/sway.config" <<EOF
xwayland enable
output HEADLESS-1 resolution 1920x1080 scale $scale
focus_on_window_activation focus
EOF
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$e2e_dir/sway.config" >"$e2e_dir/wm.log" 2>&1 &
  wm_pid=$!
  helper_pids="$helper_pids $wm_pid"
  end=$((SECONDS + 10))
  until SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null) && export SWAYSOCK &&
    swaymsg -t get_version >/dev/null 2>&1; do
    kill -0 "$!" 2>/dev/null || fail "sway did not start: $(tail -3 "$e2e_dir/wm.log")"
    [ $SECONDS -lt $end ] || fail "sway did not start in 10 s"
    sleep 0.1
  done
  for socket in "$XDG_RUNTIME_DIR"/wayland-*; do
    [ -S "$socket" ] && export WAYLAND_DISPLAY="${socket##*/}"
  done
  # The X server sway starts takes the next free display: sway knows which.
  swaymsg exec "echo \$DISPLAY >'$e2e_dir/display'" >/dev/null
  end=$((SECONDS + 5))
  until [ -s "$e2e_dir/display" ]; do
    [ $SECONDS -lt $end ] || fail "sway named no X display"
    sleep 0.05
  done
  DISPLAY=$(cat "$e2e_dir/display")
  export DISPLAY
  # sway starts its X server at the first client, and again at the next one
  # should that start fail.
  end=$((SECONDS + 20))
  until xprop -root >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || fail "Xwayland did not start: $(tail -3 "$e2e_dir/wm.log")"
    sleep 0.2
  done
  hold_display || fail "Xwayland did not stay: $(tail -3 "$e2e_dir/wm.log")"
fi

# shoot FILE: the whole screen as the player sees it, in the output's pixels
# (under sway scaled by 2, twice the X server's).
shoot() {
  if [ "$kind" = x11 ]; then
    import -window root "$1"
  else
    grim "$1"
  fi
}

# geometry WINDOW: "X Y W H" of the window on the screen, in X's pixels.
geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {if (w) print x, y, w, h}'
}

# window_shot NAME: the game's window as the probe reads it, 480 x 360 in
# 8-bit PPM, from the screen as shown; under a scale, the window must show in
# whole, sharp blocks of that many pixels. Prints the file.
window_shot() {
  local x y w h f="$e2e_dir/$1"
  read -r x y w h <<<"$(geometry "$window")"
  [ -n "${h:-}" ] || return 1
  shoot "$f.png" || return 1
  convert "$f.png" -crop "$((w * scale))x$((h * scale))+$((x * scale))+$((y * scale))" +repage "$f-crop.png"
  sharp "$f-crop.png" "$scale" || return 1
  convert "$f-crop.png" -sample 480x360! -depth 8 "$f.ppm" && echo "$f.ppm"
}

# sharp FILE BLOCK: every BLOCK x BLOCK square of the 480 x 360 picture is
# one colour.
sharp() {
  [ "$2" = 1 ] && return 0
  convert "$1" -sample 480x360! -sample "$((480 * $2))x$((360 * $2))!" "$1-blocks.png" &&
    [ "$(differing "$1" "$1-blocks.png")" = 0 ]
}

# tap KEY: a key as a finger presses it, sent to whichever window has the
# keyboard, as the player's keys are: the test never hands the game the focus
# itself, so a focus lost shows.
tap() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# activate WINDOW: brings a window up and gives it the focus as a task bar
# does; fails when the focus is not there within ten seconds.
activate() {
  local end=$((SECONDS + 10))
  until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; do
    [ $SECONDS -lt $end ] || fail "the manager gave window $1 no focus"
    if [ "$kind" = x11 ]; then
      timeout 2 xdotool windowactivate --sync "$1" 2>/dev/null
    else
      swaymsg "[id=$1] focus" >/dev/null
    fi
    sleep 0.1
  done
}

# close_window WINDOW: the title bar's close button, through the manager.
close_window() {
  if [ "$kind" = x11 ]; then
    wmctrl -i -c "$1"
  else
    swaymsg "[id=$1] kill" >/dev/null
  fi
}

# switch_desktop N: to the Nth desktop (from 0) as the pager or a key would.
switch_desktop() {
  if [ "$kind" = x11 ]; then
    wmctrl -s "$1"
  else
    swaymsg workspace $(($1 + 1)) >/dev/null
  fi
}

# --- the game ---

# shows_game SHOT: the game's picture reads in the shot: its ship, or its
# score: on a slow desktop the wave can ram the idle ship again and again.
shows_game() {
  ship_at "$1" "$game_dir" >/dev/null || score_at "$1" 0 0 left >/dev/null
}

# start_playing: a game in a fresh data directory (game_dir) reporting its
# ticks five times a second, its window up (window) showing the game and
# the keyboard focus in it, as after a click on it.
start_playing() {
  game_dir=$(fresh_data)
  chmod 755 "$game_dir"
  (cd "$game_dir" && SUBWAVE_STATS=0.2 exec "$SUBWAVE" 2>"$game_dir/stderr.txt" </dev/null) &
  game_pid=$!
  window=$(wait_window '^subwave$' 10) || fail "no game window: $(cat "$game_dir/stderr.txt")"
  local end=$((SECONDS + 10)) x y w h
  until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; do
    [ $SECONDS -lt $end ] || fail "the game's window never had the keyboard focus"
    if [ "$kind" = x11 ]; then
      read -r x y w h <<<"$(geometry "$window")"
      [ -n "${h:-}" ] && xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    else
      activate "$window"
    fi
    sleep 0.2
  done
  end=$((SECONDS + 10))
  until shot=$(window_shot start) && shows_game "$shot"; do
    [ $SECONDS -lt $end ] || fail "the game's window does not show the game"
    sleep 0.1
  done
}

# wait_instance NAME: the id of the window of that instance name, within 5 s.
wait_instance() {
  local end=$((SECONDS + 5)) w
  until w=$(xdotool search --classname "^$1\$" 2>/dev/null | head -1) && [ -n "$w" ]; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
  echo "$w"
}

# ended WHAT SECONDS: the game ends within that long with status 0.
ended() {
  wait_exit "$2"
  [ "$status" = 0 ] || fail "$1: exit status $status: $(cat "$game_dir/stderr.txt")"
}

# paused NAME: within five seconds "Paused" shows in the window, and no tick
# runs from then on for half a second.
paused() {
  local end=$((SECONDS + 5)) shot ran1 ran2
  until shot=$(window_shot "$1") && text_at "$shot" 240 180 centre yellow Paused; do
    [ $SECONDS -lt $end ] || fail "$1: no \"Paused\" shows"
    sleep 0.1
  done
  # The tick reports come five times a second: the last may be from before
  # the pause.
  sleep 0.3
  read -r ran1 _ <<<"$(last_report "$game_dir")"
  sleep 0.5
  read -r ran2 _ <<<"$(last_report "$game_dir")"
  [ "$ran1" = "$ran2" ] || fail "$1: $((ran2 - ran1)) ticks ran while \"Paused\" showed"
}

# goes_on NAME: P, and the ticks run again.
goes_on() {
  local ran1 ran2 end=$((SECONDS + 5))
  tap p
  read -r ran1 _ <<<"$(last_report "$game_dir")"
  until read -r ran2 _ <<<"$(last_report "$game_dir")" && [ "$ran2" -gt $((ran1 + 20)) ]; do
    [ $SECONDS -lt $end ] || fail "$1: P did not go on"
    sleep 0.1
  done
}

# cpu_share SECONDS: the game's share of one core over that long, in percent,
# from its user and system time in /proc.
cpu_share() {
  local t1 t2 hz
  hz=$(getconf CLK_TCK)
  t1=$(awk '{print $14 + $15}' "/proc/$game_pid/stat")
  sleep "$1"
  t2=$(awk '{print $14 + $15}' "/proc/$game_pid/stat")
  awk -v a="$t1" -v b="$t2" -v hz="$hz" -v s="$1" 'BEGIN { printf "%.2f", (b - a) * 100 / hz / s }'
}

# sleeps WHAT: the hidden game spends almost nothing. This is a check that it
# sleeps at all, not a measurement (bench/ measures the figure): playing costs
# about 2.4 % of a core and the aim for a hidden game is 0.5 %, so 1.2 % over
# 4 s, 48 ms of the clock's 10 ms steps, leaves room for a loaded machine and
# still fails a game that goes on drawing.
sleeps() {
  local share
  share=$(cpu_share 4)
  awk -v s="$share" 'BEGIN { exit !(s <= 1.2) }' || { echo "$1: the game spends $share % of a core"; return 1; }
  echo "$share"
}

# full_screen NAME X Y W H: the screen's area X Y W H (in X's pixels) shows
# the game's picture, scaled by the largest whole factor that fits, centred in
# it on black, in whole sharp blocks (under a scale, of the output's pixels).
full_screen() {
  local f="$e2e_dir/$1" k b pw ph px py
  k=$(($4 / 480 < $5 / 360 ? $4 / 480 : $5 / 360))
  b=$((k * scale)) pw=$((480 * k * scale)) ph=$((360 * k * scale))
  px=$((($2 + ($4 - 480 * k) / 2) * scale)) py=$((($3 + ($5 - 360 * k) / 2) * scale))
  shoot "$f.png" || return 1
  convert "$f.png" -crop "$(($4 * scale))x$(($5 * scale))+$(($2 * scale))+$(($3 * scale))" +repage \
    -fill black -draw "rectangle $((px - $2 * scale)),$((py - $3 * scale)) $((px - $2 * scale + pw - 1)),$((py - $3 * scale + ph - 1))" \
    "$f-border.png"
  [ "$(convert "$f-border.png" -format '%[fx:maxima]' info:)" = 0 ] || {
    echo "not black around the picture" >"$f.why"
    return 1
  }
  convert "$f.png" -crop "${pw}x${ph}+${px}+${py}" +repage "$f-picture.png"
  sharp "$f-picture.png" "$b" || { echo "not in whole blocks of $b" >"$f.why"; return 1; }
  convert "$f-picture.png" -sample 480x360! -depth 8 "$f.ppm"
  shows_game "$f.ppm" || { echo "neither the ship nor the score in the picture" >"$f.why"; return 1; }
}

# A switch has this long to show: the game waits up to 6 s for a manager's
# full screen before it makes its own, and a loaded compositing manager
# (mutter beside busy cores) still animates the window into it and out 10 s
# after the key, settled by 15 s.
settle=30

# wait_full NAME X Y W H: full_screen within the settling time.
wait_full() {
  local end=$((SECONDS + settle))
  until full_screen "$@"; do
    [ $SECONDS -lt $end ] ||
      fail "$1: the full screen is not the game's picture at $4 x $5: $(cat "$e2e_dir/$1.why") ($(windows))"
    sleep 0.3
  done
}

# windows: where the keyboard focus is and the game's windows, to tell a
# key that went astray from a game that did not act on it.
windows() {
  local w
  printf 'the focus on %s; the game' "$(xdotool getwindowfocus 2>/dev/null || echo none)"
  for w in $(xdotool search --classname '^subwave$' 2>/dev/null); do
    printf "'s %s %s" "$w" "$(xwininfo -id "$w" | awk '/Map State/ {m=$3} /geometry/ {g=$2} END {print g, m}')"
  done
}

# wait_window_back NAME: within the settling time the window shows the game again.
wait_window_back() {
  local end=$((SECONDS + settle)) shot
  until shot=$(window_shot "$1") && shows_game "$shot"; do
    [ $SECONDS -lt $end ] || fail "$1: the window does not show the game ($(windows))"
    sleep 0.2
  done
}

# managers_full: one of the game's windows, titled and classed as the game's,
# is in the manager's full screen.
managers_full() {
  local w
  for w in $(xdotool search --classname '^subwave$'); do
    xprop -id "$w" _NET_WM_STATE WM_NAME WM_CLASS | tr '\n' ' ' |
      grep -q "_NET_WM_STATE_FULLSCREEN.*\"Subwave\".*\"subwave\", \"$wmclass\"" && return 0
  done
  fail "no window titled Subwave of class $wmclass is in the manager's full screen ($(windows))"
}

# slow_f5: F5 while the manager is stopped, as a loaded machine leaves it
# for a moment: from half a second before the key until 2.3 s after it,
# longer than the 2 s the game gives the map of its window.
slow_f5() {
  kill -s STOP "$wm_pid"
  sleep 0.5
  tap F5
  sleep 2.3
  kill -s CONT "$wm_pid"
}

screen_size() {
  xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'
}

# --- the checks ---

# Two monitors side by side, each of its own size, on a server of their own:
# the full screen fills the one that holds the window, scaled to it, and the
# other shows what it showed before.
if [ "$phase" = monitors ]; then
  xrandr --setmonitor L 1280/340x1024/270+0+0 screen >/dev/null || fail "xrandr made no left monitor"
  xrandr --setmonitor R 1920/510x1080/290+1280+0 none >/dev/null || fail "xrandr made no right monitor"
  # Something of the player's own on the left monitor, to be seen untouched.
  xmessage -name subwave-left -geometry +100+100 "the left monitor" 2>/dev/null &
  helper_pids="$helper_pids $!"
  left=$(wait_instance subwave-left) || fail "no window on the left monitor"
  start_playing
  xdotool windowmove "$window" 1900 300
  sleep 0.5
  read -r x _ <<<"$(geometry "$window")"
  [ "$x" -ge 1280 ] || fail "the window could not be moved onto the right monitor (it is at x $x)"
  shoot "$e2e_dir/before.png"
  tap F5
  wait_full monitor-right 1280 0 1920 1080
  # What shows of the program on the left: the panels' clocks and task lists
  # and the managers' frames change by themselves.
  read -r lx ly lw lh <<<"$(geometry "$left")"
  convert "$e2e_dir/before.png" -crop "${lw}x$lh+$lx+$ly" +repage "$e2e_dir/left-before.png"
  convert "$e2e_dir/monitor-right.png" -crop "${lw}x$lh+$lx+$ly" +repage "$e2e_dir/left-during.png"
  changed=$(differing "$e2e_dir/left-before.png" "$e2e_dir/left-during.png")
  [ "$changed" = 0 ] || fail "the full screen on the right monitor changed $changed pixels of the left one"
  tap F5
  wait_window_back monitors-back
  tap Escape
  ended "Esc after F5 on the right monitor" 3
  echo "ok: $name: two monitors (1280 x 1024 and 1920 x 1080): the full screen fills the right one, which holds the window, by 3, the left one untouched"
  exit 0
fi

# The window as the desktop reads it: title, class, the EWMH names and the icon.
start_playing
props=$(xprop -id "$window")
wmclass=$(sed -n 's/^StartupWMClass=//p' "$SOURCE/packaging/io.github.subwave.Subwave.desktop.in")
grep -qx 'WM_NAME(STRING) = "Subwave"' <<<"$props" || fail "the title: $(grep '^WM_NAME' <<<"$props")"
grep -qx "WM_CLASS(STRING) = \"subwave\", \"$wmclass\"" <<<"$props" ||
  fail "the class, wanted the menu entry's $wmclass: $(grep '^WM_CLASS' <<<"$props")"
echo "ok: $name: the title is \"Subwave\", the class \"$wmclass\" as the menu entry's"
if live names; then
  grep -qx '_NET_WM_NAME(UTF8_STRING) = "Subwave"' <<<"$props" || fail "_NET_WM_NAME: $(grep '^_NET_WM_NAME' <<<"$props")"
  grep -qx "_NET_WM_PID(CARDINAL) = $game_pid" <<<"$props" || fail "_NET_WM_PID, wanted $game_pid: $(grep '^_NET_WM_PID' <<<"$props")"
  grep -qx "WM_CLIENT_MACHINE(STRING) = \"$(uname -n)\"" <<<"$props" ||
    fail "WM_CLIENT_MACHINE: $(grep '^WM_CLIENT_MACHINE' <<<"$props")"
  echo "ok: $name: _NET_WM_NAME \"Subwave\", _NET_WM_PID $game_pid on $(uname -n)"
fi
if live icon; then
  # Debian's python3-xlib is the system's Python's, whatever else is on PATH.
  sizes=$(/usr/bin/python3 "$here/icon.py" "$window" "$ICONS" 2>&1) || fail "the icon: $sizes"
  echo "ok: $name: _NET_WM_ICON holds the game's own icon at $sizes"
fi

# F5 into the full screen and out again, the keyboard the game's throughout:
# F5 out and Esc are pressed with whatever has the focus then.
read -r sw sh <<<"$(screen_size)"
if [ "$panel" = yes ]; then
  read -r _ _ _ wah <<<"$(xprop -root _NET_WORKAREA | tr -d ',' | awk '{print $3, $4, $5, $6}')"
  [ "${wah:-$sh}" -lt "$sh" ] || fail "no panel shows: the work area is the whole screen"
fi
tap F5
wait_full full 0 0 "$sw" "$sh"
if live fullscreen_state; then
  managers_full
  echo "ok: $name: the full screen is the manager's, its window titled and classed as the game's"
fi
if live panel; then
  echo "ok: $name: the full screen covers the panel ($((sh - wah)) rows kept from windows)"
fi
factor=$((sw / 480 < sh / 360 ? sw / 480 : sh / 360))
if live window_back; then
  tap F5
  wait_window_back window-back
  if [ "$kind" = sway ] && [ "$scale" -gt 1 ]; then
    echo "ok: $name: the window in whole blocks of $scale of the output's pixels"
  fi
  tap F5
  wait_full full-again 0 0 "$sw" "$sh"
  tap F5
  wait_window_back window-again
  tap Escape
  ended "Esc after F5 twice there and back" 3
  echo "ok: $name: F5 fills the $sw x $sh screen by $factor in sharp blocks, F5 brings the window back, twice; the keys reach the game throughout and Esc quits"
else
  tap Escape
  ended "Esc in the full screen" 3
  echo "ok: $name: F5 fills the $sw x $sh screen by $factor in sharp blocks; Esc there quits"
fi

# A manager that is slow to act on each press of F5 still makes the full
# screen itself, and the window comes back at the game's size.
if live slow_manager; then
  start_playing
  slow_f5
  wait_full slow-full 0 0 "$sw" "$sh"
  managers_full
  slow_f5
  wait_window_back slow-back
  read -r _ _ w h <<<"$(geometry "$window")"
  [ "$w x $h" = "480 x 360" ] || fail "F5 back with a slow manager left the window at $w x $h"
  tap Escape
  ended "Esc after F5 with a slow manager" 3
  echo "ok: $name: with the manager stopped for 2.8 s around each F5, the full screen is the manager's and the window comes back"
fi

# Another window taking the focus pauses the game.
start_playing
if live focus; then
  xmessage -name subwave-other -geometry +0+0 "another window" 2>/dev/null &
  helper_pids="$helper_pids $!"
  other=$(wait_instance subwave-other) || fail "no other window"
  activate "$other"
  paused focus-lost
  activate "$window"
  goes_on focus-back
  echo "ok: $name: another window taking the focus pauses the game; P goes on"
fi

# Minimised, and on another desktop: paused, and asleep.
if live minimise; then
  xdotool windowminimize --sync "$window" || fail "the window could not be minimised"
  # The tune's last notes are let die away before the game sleeps.
  sleep 2
  share=""
  if live sleep; then share=$(sleeps minimised) || fail "$share"; fi
  activate "$window"
  paused minimised
  goes_on minimised
  echo "ok: $name: minimised, the game pauses${share:+ and sleeps ($share % of a core over 4 s)}"
fi
if live desktop; then
  switch_desktop 1
  sleep 2
  share=""
  if live sleep; then share=$(sleeps "on another desktop") || fail "$share"; fi
  switch_desktop 0
  activate "$window"
  paused other-desktop
  goes_on other-desktop
  echo "ok: $name: on another desktop, the game pauses${share:+ and sleeps ($share % of a core over 4 s)}"
fi

# The close button, through the manager.
close_window "$window"
ended "the close button" 3
echo "ok: $name: the close button ends the game with 0"

if live monitors; then
  MATRIX_INNER="" MATRIX_SCREEN=3200x1080x24 "$self" "$name" monitors || fail "two monitors"
fi
echo "ok: $name: all checks passed${skipped:+; skipped:$skipped}${absent:+; not here:$absent}"
