#!/bin/bash
# Drag and drop between the desktop program and another program
# (tests/shell/dnd_peer.cpp) under a window manager (openbox on Xvfb), the
# mouse moved by xdotool, the drags carried by the X drag-and-drop protocol:
# - a .vurk file and each export that carries its formula (EPS, LaTeX, SVG,
#   PNG, PDF) dropped on the equation window opens it, after "Save changes?"
#   when the formula has changes; a file of another kind is refused;
# - the selection dragged out of the equation window reaches the other
#   program as PNG, SVG and its LaTeX text (text/plain).
# A missing tool or program fails.
set -u
build="${VURK2_BUILD_DIR:?}"
src="$(cd "${VURK2_SOURCE_DIR:-.}" && pwd)"
xsession="$src/tests/support/xsession.sh"
app="$build/shell/vurk2"
peer="$build/tests/vurk2-dndpeer"
for tool in xvfb-run xdotool xclip xprop xwininfo; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$app" ] || { echo "FAIL: vurk2 is not built"; exit 1; }
[ -x "$peer" ] || { echo "FAIL: vurk2-dndpeer is not built"; exit 1; }
scratch="$build/test-scratch/desktop_dnd"
rm -rf "$scratch" && mkdir -p "$scratch/work" "$scratch/files" "$scratch/received"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
cd "$scratch/work" || exit 1
# One file of each kind, each formula y=x+N with its own N.
n=0
for kind in vurk eps tex svg png pdf; do
  n=$((n + 1))
  opt=--$kind; [ "$kind" = vurk ] && opt=--save
  "$build/shell/vurk2-batch" --keys "y=x+$n" $opt "$scratch/files/f.$kind" || { echo "FAIL: no $kind file"; exit 1; }
done
echo "not a formula" >"$scratch/files/notes.txt"

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start; openbox runs
export XDG_CONFIG_HOME="$SCRATCH/config"
clip() { xclip -selection clipboard -t text/plain -o 2>/dev/null; }
# The formula's line copied (Ctrl+A, Ctrl+C) as LaTeX text.
copied() { xdotool windowactivate --sync "$main"; sleep 0.2; xdotool key ctrl+a ctrl+c; sleep 0.3; clip; }
# Presses the mouse at (x, y) of window $1 and drags to the middle of window
# $2 in steps, then lets go.
drag() {
  xdotool mousemove --window "$1" "$2" "$3" mousedown 1
  for _ in 1 2 3 4 5; do xdotool mousemove_relative 4 4; sleep 0.1; done
  eval "$(xwininfo -id "$4" | awk '/Absolute upper-left X/{print "tx="$4} /Absolute upper-left Y/{print "ty="$4} /Width:/{print "tw="$2} /Height:/{print "th="$2}')"
  xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)); sleep 0.3
  xdotool mousemove $((tx + tw / 2 + 8)) $((ty + th / 2 + 4)); sleep 0.3
  xdotool mouseup 1
}
# The other program's window with a file to drag, away from the editor's.
source_of() {
  "$PEER" source "$1" >source.out 2>&1 &
  peer_pid=$!
  poll 10 has_window '^dnd-source$' || fail "the other program showed no window"
  peer_win=$(window '^dnd-source$')
  xdotool windowmove --sync "$peer_win" 10 10
  sleep 0.3
}
ended() { ! kill -0 "$peer_pid" 2>/dev/null; }

start

# 1. Each kind dropped on the equation window opens its formula; the first
# after a change, with the question answered No.
xdotool windowactivate --sync "$main"
xdotool type q
n=0
for kind in vurk eps tex svg png pdf; do
  n=$((n + 1))
  source_of "$FILES/f.$kind"
  drag "$peer_win" 120 80 "$eq"
  if [ "$n" = 1 ]; then
    poll 10 has_window '^Unsaved changes$' || fail "a drop on a changed formula asked nothing"
    xdotool windowactivate --sync "$(window '^Unsaved changes$')"; sleep 0.3; xdotool key n
  fi
  poll 10 ended || fail "the drag of the $kind file did not end"
  grep -qx dropped source.out || fail "the $kind file was not taken ($(cat source.out))"
  poll 10 eval 'case "$(copied)" in *"\mathrm{y}="*"+$n"*) true ;; *) false ;; esac' ||
    fail "the dropped $kind file did not open: the formula is '$(clip)'"
done

# 2. A file of another kind is refused.
source_of "$FILES/notes.txt"
drag "$peer_win" 120 80 "$eq"
poll 10 ended || fail "the drag of a text file did not end"
grep -qx refused source.out || fail "a text file was taken ($(cat source.out))"

# 3. The selection dragged out: PNG, SVG and its LaTeX text arrive.
expected=$(copied)
"$PEER" target "$RECEIVED" >target.out 2>&1 &
peer_pid=$!
poll 10 has_window '^dnd-target$' || fail "the other program showed no window"
peer_win=$(window '^dnd-target$')
xdotool windowmove --sync "$peer_win" 10 10
sleep 0.3
xdotool windowactivate --sync "$main"; xdotool key ctrl+a; sleep 0.3
drag "$eq" 12 24 "$peer_win"
poll 10 ended || fail "the other program received no drop ($(cat target.out))"
[ "$(head -c 8 "$RECEIVED/image_png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG picture arrived"
grep -q '<svg' "$RECEIVED/image_svg+xml" || fail "no SVG picture arrived"
[ "$(cat "$RECEIVED/text_plain")" = "$expected" ] || fail "the text that arrived is '$(cat "$RECEIVED/text_plain")', not '$expected'"

xdotool windowactivate --sync "$main"; sleep 0.2; xdotool key ctrl+q
poll 10 has_window '^You selected to quit' || fail "Quit asked nothing"
xdotool windowactivate --sync "$(window '^You selected to quit')"; sleep 0.3; xdotool key y
poll 15 eval "! running" || fail "vurk2 still runs after Quit"
wait "$pid"; rc=$?; pid=
[ "$rc" = 0 ] || fail "vurk2 exited $rc ($(tail -3 app.log))"
exit 0
INNER

FILES="$scratch/files" RECEIVED="$scratch/received" PEER="$peer" SCRATCH="$scratch" XSESSION="$xsession" APP="$app" \
  timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash session.sh || exit 1
echo "vurk2 under openbox: .vurk, EPS, LaTeX, SVG, PNG and PDF files dropped open, a text file refused, the selection dragged out as PNG, SVG and LaTeX"
