#!/bin/bash
# Save, New and Load in the desktop program on a real X server (Xvfb, no
# window manager): type x F3 2 Right + F5 1 Right 2 with xdotool, Ctrl+S and a
# name typed into the file dialog, Ctrl+N (no question: nothing unsaved), the
# window empty, Ctrl+O and the name: the equation window shows exactly the
# batch converter's rendering again. Then the unsaved-changes question on
# New, Load, Quit and on closing the equation window (a WM_DELETE_WINDOW
# request sent by python3 through libX11, as a window manager's close button
# sends it): Escape (Cancel) keeps the program and the formula each time, and
# the close request answered No ends the program with 0.
set -u
build="${VURK2_BUILD_DIR:?}"
src="${VURK2_SOURCE_DIR:-.}"
xsession="$(cd "$src" && pwd)/tests/support/xsession.sh"
app="$build/shell/vurk2"
batch="$build/shell/vurk2-batch"
for tool in xvfb-run xdotool xwd convert compare identify python3; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$app" ] && [ -x "$batch" ] || { echo "FAIL: vurk2 or vurk2-batch is not built"; exit 1; }
scratch="$build/test-scratch/shell_file_e2e"
rm -rf "$scratch" && mkdir -p "$scratch"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
cd "$scratch" || exit 1

"$batch" --keys 'x<F3>2<Right>+<F5>1<Right>2' --bmp-res 100 --bmp batch.bmp || exit 1
convert batch.bmp -colorspace Gray -threshold 50% -trim +repage batch_ink.png || exit 1

# WM_DELETE_WINDOW to a window, as a window manager's close button sends it.
cat >close.py <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
d = x.XOpenDisplay(None)
win = int(sys.argv[1])
ev = ClientMessage(type=33, window=win, format=32)  # ClientMessage
ev.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSendEvent(d, win, 0, 0, ctypes.byref(ev))
x.XFlush.argtypes = [ctypes.c_void_p]
x.XFlush(d)
PY

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start
no_window() { [ -z "$(window "$1")" ]; }
shot() { xwd -id "$eq" -silent 2>/dev/null | convert xwd:- window.png 2>/dev/null; }
eq_matches() {
  shot || return 1
  convert window.png -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage window_ink.png 2>/dev/null
  [ "$(compare -metric AE window_ink.png batch_ink.png null: 2>&1)" = "0" ]
}
# at most the caret's ink: an empty formula
eq_empty() {
  shot || return 1
  local ink
  ink=$(convert window.png -crop +0+10 +repage -colorspace Gray -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
  [ -n "$ink" ] && [ "$ink" -le 60 ]
}
title() { xdotool getwindowname "$main" 2>/dev/null; }
title_has() { [[ "$(title)" == *"$1"* ]]; }
# answers a file dialog: the name typed into its focused name field
answer_file() {
  poll 10 has_window "^$1\$" || fail "no file dialog '$1'"
  local dlg
  dlg=$(window "^$1\$")
  xdotool windowfocus --sync "$dlg"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type "$2"
  xdotool key Return
  poll 10 no_window "^$1\$" || fail "the file dialog '$1' stayed open"
}
# the question appears and is answered with a key; the program keeps running
question() {
  poll 10 has_window '^Unsaved changes$' || fail "$1: no \"Save changes?\" question"
  xdotool windowfocus --sync "$(window '^Unsaved changes$')" key "$2"
  poll 10 no_window '^Unsaved changes$' || fail "$1: the question stayed open"
}

start --no-placeholders  # the window is compared with batch pictures
base=$(title)

xdotool windowfocus --sync "$main"
xdotool type x; xdotool key F3; xdotool type 2; xdotool key Right
xdotool type +; xdotool key F5; xdotool type 1; xdotool key Right; xdotool type 2
poll 10 eq_matches || fail "the typed formula is not the batch rendering"
poll 5 title_has 'Untitled* - ' || fail "no unsaved mark in the title: $(title)"

# Ctrl+S asks for a name the first time; ".vurk" is added.
xdotool windowfocus --sync "$main" key ctrl+s
answer_file 'Save the formula' "$PWD/kept"
poll 10 test -s kept.vurk || fail "Ctrl+S wrote no kept.vurk"
poll 5 title_has 'kept.vurk - ' || fail "the title does not name the file: $(title)"
title_has 'kept.vurk* ' && fail "the title still marks changes"

# Ctrl+N: nothing unsaved, no question; the formula is gone.
xdotool windowfocus --sync "$main" key ctrl+n
poll 10 eq_empty || fail "Ctrl+N left ink in the window"
has_window '^Unsaved changes$' && fail "Ctrl+N asked although nothing was unsaved"
[ "$(title)" = "$base" ] || fail "title after New: $(title)"

# Ctrl+O and the name: the same formula again.
xdotool windowfocus --sync "$main" key ctrl+o
answer_file 'Load a formula' "$PWD/kept.vurk"
poll 10 eq_matches || fail "the loaded formula is not the saved one"

# Unsaved changes: New, Load, Quit and the close button each ask; Escape cancels.
xdotool windowfocus --sync "$main"
xdotool type y
poll 5 title_has 'kept.vurk* - ' || fail "no unsaved mark after typing: $(title)"
xdotool key ctrl+n
question New Escape
xdotool windowfocus --sync "$main" key ctrl+o
question Load Escape
has_window '^Load a formula$' && fail "Load went on after Cancel"
xdotool mousemove --window "$main" 318 72 click 1
question Quit Escape
python3 "$CLOSE" "$eq"
question "the close button" Escape
running || fail "vurk2 ended after Cancel"
has_window '^Eq-Window$' || fail "the equation window went after Cancel"
title_has 'kept.vurk* - ' || fail "the formula lost its changes: $(title)"

# The close button answered No: the program ends with 0, the file as saved.
python3 "$CLOSE" "$eq"
poll 10 has_window '^Unsaved changes$' || fail "the close button asked nothing"
xdotool windowfocus --sync "$(window '^Unsaved changes$')" key n
poll 15 eval '! running' || fail "vurk2 still runs after closing and No"
wait "$pid"
rc=$?
pid=
[ "$rc" = 0 ] || fail "vurk2 exited with $rc ($(tail -3 app.log))"
exit 0
INNER

XSESSION="$xsession" APP="$app" CLOSE="$scratch/close.py" timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24" bash session.sh || exit 1
# The file holds the formula as saved: the batch converter reads it back.
"$batch" --load kept.vurk --bmp-res 100 --bmp loaded.bmp || { echo "FAIL: kept.vurk does not load"; exit 1; }
cmp -s batch.bmp loaded.bmp || { echo "FAIL: kept.vurk is not the typed formula"; exit 1; }
echo "vurk2 files end to end: Ctrl+S, Ctrl+N and Ctrl+O bring back the same picture; the question on New, Load, Quit and close"
