#!/usr/bin/env bash
# F5 on each monitor of a server whose monitors come from Xinerama, RandR or
# neither, bare or under a window manager (monitors.sh [--wm WM] HEAD...):
# each HEAD is "WxH+X+Y@WX,WY", a monitor and a place of the window that lies
# on it alone; the window moved there, F5 fills that monitor, plays on, and F5
# again brings the window back there (its frame, under a window manager).
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "$0")/lib.sh"

wm=""
[ "${1:-}" = --wm ] && { wm=$2; shift 2; }
[ $# -gt 0 ] || fail "usage: monitors.sh [--wm WM] WxH+X+Y@WX,WY..."
hold_display || fail "the X server did not answer"
export HOME="$e2e_dir/home"
mkdir -p "$HOME"
[ -z "$wm" ] || start_wm "$wm"

d=$(fresh_data)
start_game "$d"
wait_window subwave >/dev/null || fail "no window: $(cat "$d/stderr.txt")"
sleep 0.5
w=$(game_window)
for head in "$@"; do
  monitor=${head%@*}
  at=${head#*@}
  xdotool windowmove "$w" "${at%,*}" "${at#*,}"
  xdotool mousemove "$((${at%,*} + 240))" "$((${at#*,} + 180))"
  xdotool windowfocus "$w" 2>/dev/null
  sleep 0.3
  f5_until "$monitor"
  [ "$(screen_changes)" -gt 0 ] || fail "the game stands still in full screen on $monitor"
  if [ -n "$wm" ]; then f5_until "480x360+*"; else f5_until "480x360+${at%,*}+${at#*,}"; fi
done
xdotool keydown Escape
sleep 0.1
xdotool keyup Escape
wait_exit 5
[ "$status" = 0 ] || fail "Esc: status $status: $(cat "$d/stderr.txt")"
echo "PASS"
