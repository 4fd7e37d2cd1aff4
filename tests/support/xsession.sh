# Helpers of the window tests' sessions under Xvfb, sourced by the session
# scripts that shell_e2e.sh, shell_file_e2e.sh and desktop_xvfb.sh write.
# Sourcing it starts openbox on the display: under a window manager windows
# get frames, placements and focus as on a desktop, which a bare X server
# hides. The window manager ends with the session.

# Reports a failure, ends the editor under test ($pid) and the session.
fail() {
  echo "FAIL: $*"
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}
# Runs CMD until it succeeds, every 0.1 s, at most $1 seconds.
poll() {
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The first visible window of that name, and whether there is one.
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_window() { [ -n "$(window "$1")" ]; }
# Whether the editor under test still runs.
running() { kill -0 "$pid" 2>/dev/null; }
# Starts the editor ($APP) with the arguments and agrees to the start-up
# notice; sets pid, and main and eq to the main dialog and the equation window.
start() {
  env QT_QPA_PLATFORM=xcb "$APP" "$@" >>app.log 2>&1 &
  pid=$!
  poll 20 has_window '^Vurk/2$' || fail "no start-up notice ($*)"
  xdotool windowfocus --sync "$(window '^Vurk/2$')" key space
  poll 20 has_window 'WYSIWYG formula editor' || fail "no main dialog ($*)"
  poll 10 has_window '^Eq-Window$' || fail "no equation window ($*)"
  main=$(window 'WYSIWYG formula editor')
  eq=$(window '^Eq-Window$')
}

# The window manager, started once per session (once more if it did not come
# up: a loaded machine may lose the first start); its end with the shell's.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
start_wm() {
  command -v openbox >/dev/null 2>&1 || { echo "FAIL: openbox is not installed (scripts/install-deps.sh --test)"; exit 1; }
  wm_log=$(mktemp)  # outside the working directory, which the tests check
  trap 'kill "$wm_pid" 2>/dev/null; rm -f "$wm_log"' EXIT
  for _ in 1 2; do
    openbox --sm-disable >>"$wm_log" 2>&1 &
    wm_pid=$!
    poll 15 wm_up && return 0
    kill "$wm_pid" 2>/dev/null
  done
  echo "FAIL: openbox did not start ($(tail -2 "$wm_log"))"
  exit 1
}
start_wm
