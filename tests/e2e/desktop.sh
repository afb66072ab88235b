#!/usr/bin/env bash
# The game on a desktop of two monitors, bare or under a window manager
# (desktop.sh [WM]): what the desktop reads off the window (icon, name,
# process, ping), F5 filling the monitor that holds the window and only it,
# the keyboard still the game's after F5 and F5 again, the monitors read
# again at the next F5 after one is gone, and a window destroyed
# under the game, paused or in full screen, ending it with status 1.
# Needs a 3840 x 1080 screen (XVFB_SCREEN), xrandr and python3-xlib.
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"

wm=${1:-}
python=/usr/bin/python3
here=$(dirname "$0")
if ! command -v xrandr >/dev/null || ! $python -c 'import Xlib' 2>/dev/null; then
  echo "SKIP: no xrandr or python3-xlib"
  exit 77
fi
hold_display || fail "the X server did not answer"
xrandr --setmonitor L 1920/510x1080/290+0+0 screen >/dev/null
xrandr --setmonitor R 1920/510x1080/290+1920+0 none >/dev/null
export HOME="$e2e_dir/home"
mkdir -p "$HOME"
[ -z "$wm" ] || start_wm "$wm"

# The keyboard is the game's: the focus on one of its windows, or on the
# window it draws in inside one.
expect_keyboard() {
  local focus parent
  focus=$(xdotool getwindowfocus -f 2>/dev/null)
  parent=$(xwininfo -id "$focus" -tree 2>/dev/null | awk '/Parent window id/{print $4}')
  xdotool search --class subwave 2>/dev/null | grep -qx -e "$focus" -e "$((parent))" ||
    fail "$1: the focus is on $focus, not the game's window"
}

d=$(fresh_data)
start_game "$d"
w=$(wait_window subwave) || fail "no window"
sleep 0.5
w=$(game_window)

# What the desktop reads.
[ "$(xprop -id "$w" _NET_WM_NAME)" = '_NET_WM_NAME(UTF8_STRING) = "Subwave"' ] || fail "no UTF-8 name"
[ "$(xprop -id "$w" _NET_WM_PID)" = "_NET_WM_PID(CARDINAL) = $game_pid" ] || fail "no process id"
[ "$(xprop -id "$w" WM_CLIENT_MACHINE)" = "WM_CLIENT_MACHINE(STRING) = \"$(hostname)\"" ] || fail "no machine"
$python "$here/desktop.py" icon "$w" "$BUILD/icons" || fail "the icon"
$python "$here/desktop.py" ping "$w" || fail "the ping"

# F5 on the right-hand monitor fills that one alone, and comes back with the
# keyboard still the game's.
xdotool windowmove "$w" 2400 300
sleep 0.3
xdotool mousemove 2600 400
xdotool windowfocus "$w" 2>/dev/null
sleep 0.2
f5_until "1920x1080+1920+0"
if [ -n "$wm" ]; then
  xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "not the window manager's full screen"
else
  fs=$(xdotool search --onlyvisible --class subwave | grep -vx "$w" | head -1)
  [ "$(xprop -id "$fs" _NET_WM_NAME)" = '_NET_WM_NAME(UTF8_STRING) = "Subwave"' ] || fail "the full-screen window is unnamed"
fi
expect_keyboard "in full screen"
# and plays on there: the switch itself is no loss of the focus.
[ "$(screen_changes)" -gt 0 ] || fail "the game stands still in full screen"
# The window again where it stood (under a window manager its frame does).
if [ -n "$wm" ]; then f5_until "480x360+24??+3??"; else f5_until "480x360+2400+300"; fi
expect_keyboard "after F5 twice"
[ "$(screen_changes)" -gt 0 ] || fail "the game stands still after F5 twice"
# The monitors are read again each time the game goes full screen: with the
# right-hand one gone the window is on none, and the full screen goes on the
# first.
xrandr --delmonitor R >/dev/null
f5_until "1920x1080+0+0"
expect_keyboard "on the one monitor left"
f5_until "480x360+*"
expect_keyboard "back from it"
# Esc reaches the game from the keyboard alone.
xdotool keydown Escape
sleep 0.1
xdotool keyup Escape
wait_exit 5
[ "$status" = 0 ] || fail "Esc after F5 twice: status $status"

# A window destroyed under the game ends it, whatever it is doing.
for state in "paused" "in full screen" "paused in full screen"; do
  d=$(fresh_data)
  start_game "$d"
  wait_window subwave >/dev/null || fail "no window"
  sleep 0.5
  w=$(game_window)
  xdotool windowfocus "$w" 2>/dev/null
  xdotool mousemove 100 100
  target=$w
  case $state in *"full screen"*)
    xdotool keydown F5; sleep 0.1; xdotool keyup F5
    sleep 1
    [ -z "$wm" ] && target=$(xdotool search --onlyvisible --class subwave | grep -vx "$w" | head -1) ;;
  esac
  case $state in paused*)
    xdotool keydown p; sleep 0.1; xdotool keyup p; sleep 0.3 ;;
  esac
  xdotool windowclose "$target"
  wait_exit 3
  [ "$status" = 1 ] || fail "window destroyed $state: status $status"
  grep -qx "subwave: the game's window was closed under it; the game has stopped" "$d/stderr.txt" ||
    fail "window destroyed $state: $(cat "$d/stderr.txt")"
done
echo "PASS"
