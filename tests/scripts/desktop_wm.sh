#!/bin/bash
# The desktop program under a window manager (openbox on Xvfb), driven as a
# user drives it with keys and mouse (xdotool):
# - the equation window is docked below the main dialog's frame, title bar
#   and all;
# - with fifteen lines and the caret on the last, the wheel and the scroll
#   bar's arrow move the view to the top and it stays there; the next caret
#   move brings it back; PageUp moves it too;
# - after "Choose Size" is closed with a click on OK, and while the keys card
#   (F1) is open or has been given the focus, the next key typed reaches the
#   formula, and F1 hides the card again;
# - "Save changes?" and "Choose Size" are painted when they first show;
# - a click right of a line's end puts the caret at that end, and Ctrl+A
#   selects the whole line (Ctrl+C copies it, read back by xclip);
# - Undo back to the new formula takes the title's "*" away;
# - Ctrl+plus doubles the formula on the screen in three steps, Ctrl+0 gives
#   it back, and a click at 200 % lands where the picture shows;
# - the Help entry opens the help window, painted, and the typed keys reach
#   the formula while it is open, after a click into it and after its Close.
# A missing tool or program fails.
set -u
build="${VURK2_BUILD_DIR:?}"
src="${VURK2_SOURCE_DIR:-.}"
xsession="$(cd "$src" && pwd)/tests/support/xsession.sh"
app="$build/shell/vurk2"
for tool in xvfb-run xdotool xclip xwd xprop convert identify compare; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$app" ] || { echo "FAIL: vurk2 is not built"; exit 1; }
scratch="$build/test-scratch/desktop_wm"
rm -rf "$scratch" && mkdir -p "$scratch/work"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
cd "$scratch/work" || exit 1

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start; openbox runs
export XDG_CONFIG_HOME="$PWD/../config"
# The equation window's picture below its ruler, and the number of pixels
# two pictures differ in (the caret is 2 by at most 30 pixels).
shot() { xwd -id "$eq" -silent 2>/dev/null | convert xwd:- -crop +0+12 +repage -colorspace Gray -threshold 50% "$1" 2>/dev/null; }
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
same() { [ "$(differ "$1" "$2")" -lt 80 ] 2>/dev/null; }
# The mean grey (0 black .. 255 white) of a window.
grey() { xwd -id "$1" -silent 2>/dev/null | convert xwd:- -colorspace Gray -format '%[fx:int(255*mean)]' info: 2>/dev/null; }
painted() { [ "$(grey "$1")" -gt 100 ] 2>/dev/null; }
# The formula's ink changes: typed keys reached it.
changed_from() { shot now.png && ! same now.png "$1"; }
# Answers the window of that name with the key, once it has the focus.
answer() {
  xdotool windowactivate --sync "$(window "$1")"
  sleep 0.3
  xdotool key "$2"
}
quit_no() {
  xdotool windowactivate --sync "$main"; sleep 0.2; xdotool key ctrl+q
  poll 10 has_window '^Unsaved changes$' || fail "Quit asked no question"
  answer '^Unsaved changes$' n
  poll 15 eval "! running" || fail "vurk2 still runs after Quit and No (windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr "\n" ","))"
  wait "$pid"; local rc=$?; pid=
  [ "$rc" = 0 ] || fail "vurk2 exited $rc ($(tail -3 app.log))"
}

start
xdotool windowactivate --sync "$main"

# 1. Docked below the frame: the equation window's top is the main dialog's
# frame bottom, its left edge the frame's.
eval "$(xwininfo -id "$main" | awk '/Absolute upper-left X/{print "mx="$4} /Absolute upper-left Y/{print "my="$4} /Height:/{print "mh="$2}')"
eval "$(xwininfo -id "$eq" | awk '/Absolute upper-left X/{print "ex="$4} /Absolute upper-left Y/{print "ey="$4}')"
read -r fl fr ft fb < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
[ "${ft:-0}" -gt 0 ] || fail "the main dialog has no frame: is the window manager running?"
[ "$ey" = $((my + mh + fb)) ] && [ "$ex" = $((mx - fl)) ] ||
  fail "the equation window is at $ex,$ey, not below the main dialog's frame at $((mx - fl)),$((my + mh + fb))"

# 2. Scrolling away from the caret: fifteen lines, the caret on the last.
for i in $(seq 14); do xdotool type "l$i"; xdotool key Return; done
xdotool type end
sleep 0.5
shot bottom.png
up() { for _ in $(seq 14); do xdotool key Up; done; }
down() { for _ in $(seq 14); do xdotool key Down; done; xdotool key End; }
up
sleep 0.5
shot top.png
same top.png bottom.png && fail "fifteen lines fit the window: nothing to scroll"
down
poll 10 eval 'shot now.png && same now.png bottom.png' || fail "Down did not show the last line"
xdotool mousemove --window "$eq" 100 60
for _ in $(seq 20); do xdotool click 4; done
poll 10 eval 'shot now.png && same now.png top.png' || fail "twenty wheel steps up did not show the top ($(differ now.png top.png) pixels off)"
sleep 0.5
shot now.png && same now.png top.png || fail "the view went back to the caret by itself"
xdotool key Left
poll 10 eval 'shot now.png && ! same now.png top.png' || fail "a caret move did not bring the view back to the caret"
xdotool key Right
# the scroll bar's upper arrow, clicked until the top shows
W=$(xwininfo -id "$eq" | awk '/Width:/{print $2}')
for _ in $(seq 12); do xdotool mousemove --window "$eq" $((W - 6)) 16 click 1; done
poll 10 eval 'shot now.png && same now.png top.png' || fail "the scroll bar's arrow did not move the view to the top"
up
down
poll 10 eval 'shot now.png && same now.png bottom.png' || fail "Up and Down did not show the last line again"
for _ in 1 2 3 4; do xdotool key Prior; done
poll 10 eval 'shot now.png && same now.png top.png' || fail "PageUp did not move the view to the top"

# 3. Keys after the dialogs: Choose Size closed by a click on OK.
up
down
xdotool mousemove --window "$main" 218 28 click 1
poll 10 has_window '^Integrals$' || fail "the Integrals palette did not open"
xdotool mousemove --window "$(window '^Integrals$')" 38 40 click 1
poll 10 has_window '^Choose Size$' || fail "the matrix button opened no Choose Size"
cs=$(window '^Choose Size$')
poll 10 painted "$cs" || fail "Choose Size is not painted (grey $(grey "$cs"))"
shot before.png
xdotool mousemove --window "$cs" 55 100 click 1
poll 10 eval '! has_window "^Choose Size\$"' || fail "OK did not close Choose Size"
sleep 0.3
xdotool type q
poll 10 changed_from before.png || fail "after Choose Size the typed key did not reach the formula ($(xdotool getactivewindow getwindowname) has the focus)"
# the keys card: opened by F1, keys go to the formula, F1 hides it
shot before.png
xdotool key F1
poll 10 has_window '^OnLine Keys in Vurk/2$' || fail "F1 did not open the keys card"
sleep 0.3
xdotool type w
poll 10 changed_from before.png || fail "with the keys card open the typed key did not reach the formula"
xdotool key F1
poll 10 eval '! has_window "^OnLine Keys in Vurk/2\$"' || fail "F1 did not hide the keys card"
xdotool key F1
poll 10 has_window '^OnLine Keys in Vurk/2$' || fail "F1 did not open the keys card again"
xdotool windowactivate --sync "$(window '^OnLine Keys in Vurk/2$')"
sleep 0.3
shot before.png
xdotool type e
poll 10 changed_from before.png || fail "with the focus on the keys card the typed key did not reach the formula"
xdotool key F1
poll 10 eval '! has_window "^OnLine Keys in Vurk/2\$"' || fail "F1 with the focus on the card did not hide it"

# 4. "Save changes?" is painted when it shows; No gives a new formula.
xdotool windowactivate --sync "$main"; sleep 0.2; xdotool key ctrl+n
poll 10 has_window '^Unsaved changes$' || fail "New asked no question (active: $(xdotool getactivewindow getwindowname), windows: $(xdotool search --onlyvisible --name . getwindowname %@ | tr "\n" ","))"
poll 10 painted "$(window '^Unsaved changes$')" || fail "Save changes? is not painted"
answer '^Unsaved changes$' n
poll 10 eval '! has_window "^Unsaved changes\$"' || fail "No did not answer the question"

# 5. A click right of a line's end puts the caret there; Ctrl+A selects the
# whole line, which Ctrl+C copies (its LaTeX text read back by xclip).
title() { xdotool getwindowname "$main"; }
xdotool windowactivate --sync "$main"
xdotool type ab
xdotool key Home
xdotool mousemove --window "$eq" $((W - 60)) 30 click 1
xdotool windowactivate --sync "$main"
xdotool type c
xdotool key ctrl+a ctrl+c
copied() { [ "$(xclip -selection clipboard -t text/plain -o 2>/dev/null)" = '\[ \mathrm{abc} \]' ]; }
poll 10 copied || fail "after a click right of the line and Ctrl+A, Ctrl+C copied '$(xclip -selection clipboard -t text/plain -o 2>/dev/null)', not abc"
# 6. Undo back to the new formula takes the unsaved-changes mark away.
case "$(title)" in *'*'*) ;; *) fail "typing left no mark in the title: $(title)" ;; esac
for _ in 1 2 3; do xdotool key ctrl+z; done
poll 10 eval 'case "$(title)" in *"*"*) false ;; esac' || fail "undo back to the new formula kept the mark: $(title)"

# 7. A new edit: the mark again, and "Save changes?" at Quit.
xdotool type z
poll 10 eval 'case "$(title)" in *"*"*) true ;; *) false ;; esac' || fail "an edit after the undo left no mark"

# 8. Zoom: Ctrl+plus three times shows the formula at 200 % (its ink twice as
# wide and high), Ctrl+0 as before; at 200 % a click at the point where the
# line ends at 100 % lands in the middle of the line.
xdotool type mnop
sleep 0.5
# The picture's ink below the ruler (14 rows at 100 %) from row $1, as
# "width height", with the caret's column or two left out by the tolerance.
ink() { xwd -id "$eq" -silent 2>/dev/null | convert xwd:- -crop "+1+$1" +repage -shave 0x1 -colorspace Gray -threshold 50% -negate -trim -format '%w %h' info: 2>/dev/null; }
shot z100.png
read -r w1 h1 < <(ink 15)
for _ in 1 2 3; do xdotool key ctrl+plus; done
sleep 0.5
read -r w2 h2 < <(ink 30)
[ "${w1:-0}" -gt 20 ] && [ $((w2 * 10)) -ge $((w1 * 18)) ] && [ $((w2 * 10)) -le $((w1 * 22)) ] &&
  [ $((h2 * 10)) -ge $((h1 * 18)) ] && [ $((h2 * 10)) -le $((h1 * 22)) ] ||
  fail "Ctrl+plus three times did not double the formula: ${w1:-?}x${h1:-?} became ${w2:-?}x${h2:-?}"
xdotool key ctrl+0
poll 10 eval 'shot now.png && same now.png z100.png' || fail "Ctrl+0 did not give back the picture at 100 % ($(differ now.png z100.png) pixels off)"
for _ in 1 2 3; do xdotool key ctrl+plus; done
sleep 0.5
xdotool mousemove --window "$eq" "$w1" 45 click 1
xdotool windowactivate --sync "$main"
xdotool type Q
xdotool key ctrl+a ctrl+c
clip() { xclip -selection clipboard -t text/plain -o 2>/dev/null; }
poll 10 eval 'case "$(clip)" in *zm*Q*p*) true ;; *) false ;; esac' ||
  fail "a click at 200 % did not land in the middle of the line: Ctrl+C copied '$(clip)'"
xdotool key ctrl+0

# 9. Help: F9 and H open the help window, painted; the typed keys reach the
# formula while it is open and after a click into its text; its Close button
# closes it, and the next key reaches the formula.
xdotool windowactivate --sync "$main"
shot before.png
xdotool key F9; sleep 0.5; xdotool key h
poll 10 has_window '^Vurk/2 Help$' || fail "Help opened no window"
help=$(window '^Vurk/2 Help$')
poll 10 painted "$help" || fail "the help window is not painted (grey $(grey "$help"))"
sleep 0.3
xdotool type r
poll 10 changed_from before.png || fail "with the help window open the typed key did not reach the formula"
xdotool mousemove --window "$help" 100 100 click 1
sleep 0.5
shot before.png
xdotool type M
poll 10 changed_from before.png || fail "after a click into the help text the typed key did not reach the formula ($(xdotool getactivewindow getwindowname) is active)"
# A click on Close; on a loaded machine the server may drop a click sent
# while the window is still being laid out, so it is sent again (at most
# three times, the button's place read anew each time) while the window stays.
closed=0
for _ in 1 2 3; do
  eval "$(xwininfo -id "$help" | awk '/Width:/{print "hw="$2} /Height:/{print "hh="$2}')"
  xdotool mousemove --window "$help" $((hw / 2)) $((hh - 14)) click 1
  if poll 4 eval '! has_window "^Vurk/2 Help\$"'; then closed=1; break; fi
done
[ $closed = 1 ] || fail "Close did not close the help window"
sleep 0.3
shot before.png
xdotool type W
poll 10 changed_from before.png || fail "after the help window closed the typed key did not reach the formula"
quit_no
exit 0
INNER

XSESSION="$xsession" APP="$app" timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash session.sh || exit 1
echo "vurk2 under openbox: docked by frames, free scrolling, keys after dialogs and the keys card, dialogs painted, click beside a line, Ctrl+A, undo to the saved state, zoom, help"
