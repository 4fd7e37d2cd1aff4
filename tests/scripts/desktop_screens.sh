#!/bin/bash
# What the desktop program shows under a window manager (openbox on Xvfb),
# driven with keys (xdotool), against golden images and the batch
# converter's pictures:
# - the empty places of a fraction and a root are dotted boxes on the screen
#   (tests/golden/window/placeholders.pbm, the window's ink below the ruler
#   with the caret left out), and with --no-placeholders the screen is the
#   batch converter's picture of the same keys, pixel for pixel;
# - the LaTeX dialog's error box is painted (not left black) when it first
#   shows, with its text.
# A missing tool or program fails. VURK2_REGEN_GOLDEN=1 writes the golden
# image anew (look at the PNG beside it in the scratch folder first).
set -u
build="${VURK2_BUILD_DIR:?}"
src="$(cd "${VURK2_SOURCE_DIR:-.}" && pwd)"
xsession="$src/tests/support/xsession.sh"
app="$build/shell/vurk2"
for tool in xvfb-run xdotool xwd xprop convert compare; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$app" ] || { echo "FAIL: vurk2 is not built"; exit 1; }
scratch="$build/test-scratch/desktop_screens"
rm -rf "$scratch" && mkdir -p "$scratch/work" "$scratch/fb"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
cd "$scratch/work" || exit 1
keys='<F5><C-End>+<F4><C-End>'
"$build/shell/vurk2-batch" --resolution 100 --bmp-res 100 --keys "$keys" --bmp places.bmp || exit 1
convert places.bmp -colorspace Gray -threshold 50% -trim +repage ../places_batch.png || exit 1

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start; openbox runs
export XDG_CONFIG_HOME="$SCRATCH/config"
# The equation window below its ruler (10 rows), one bit, ink trimmed, the
# caret left out: three pictures 0.4 s apart, the lightest of each pixel
# (the caret flashes every 0.5 s, so one of them is without it).
formula() {
  for i in 1 2 3; do
    xwd -id "$eq" -silent 2>/dev/null | convert xwd:- -crop +1+10 +repage -gravity South -chop 0x1 +gravity -colorspace Gray -threshold 50% "s$i.png"
    sleep 0.4
  done
  convert s1.png s2.png s3.png -evaluate-sequence max -trim +repage "$1" 2>/dev/null
}
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# The mean grey (0 black .. 255 white) of a window as the screen shows it:
# its rectangle in the X server's frame buffer (the file Xvfb keeps of it).
grey() {
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/{print "gx="$4} /Absolute upper-left Y/{print "gy="$4} /Width:/{print "gw="$2} /Height:/{print "gh="$2}')"
  convert "xwd:$FB/Xvfb_screen0" -crop "${gw}x${gh}+${gx}+${gy}" -colorspace Gray -format '%[fx:int(255*mean)]' info: 2>/dev/null
}
# The fraction (F5) and, after it, "+" and a root (F4), each with its two
# empty places; the caret at the end, away from them.
build_places() {
  xdotool windowactivate --sync "$main"
  xdotool key F5 ctrl+End plus F4 ctrl+End
  sleep 0.5
}
quit() {
  xdotool windowactivate --sync "$main"; sleep 0.2; xdotool key ctrl+q
  poll 10 has_window '^Unsaved changes$' || fail "Quit asked no question"
  xdotool windowactivate --sync "$(window '^Unsaved changes$')"; sleep 0.3; xdotool key n
  poll 15 eval "! running" || fail "vurk2 still runs after Quit and No"
  wait "$pid"; local rc=$?; pid=
  [ "$rc" = 0 ] || fail "vurk2 exited $rc ($(tail -3 app.log))"
}

# 1. The empty places shown, as the golden image has them.
start
build_places
formula places.png || fail "no picture of the window"
if [ "${VURK2_REGEN_GOLDEN:-}" = 1 ]; then
  convert places.png -compress none "$GOLDEN/placeholders.pbm"
  cp places.png ../placeholders.png
fi
convert "$GOLDEN/placeholders.pbm" golden.png || fail "no golden image $GOLDEN/placeholders.pbm"
[ "$(differ places.png golden.png)" = 0 ] ||
  fail "the empty places differ from the golden image in $(differ places.png golden.png) pixels (see $PWD/places.png)"
[ "$(differ places.png "$BATCH")" != 0 ] || fail "the window shows no empty places"

# 2. The LaTeX dialog: a brace left open; its error box is painted at once.
xdotool key F9; sleep 0.5; xdotool key e; sleep 0.3; xdotool key l
poll 10 has_window '^LaTeX$' || fail "the Edit menu's LaTeX… opened no dialog"
dlg=$(window '^LaTeX$')
xdotool windowactivate --sync "$dlg"; sleep 0.3
xdotool type '\frac{a'
eval "$(xwininfo -id "$dlg" | awk '/Height:/{print "dh="$2}')"
xdotool mousemove --window "$dlg" 60 $((dh - 22)) click 1
box() { xdotool search --onlyvisible --name '^LaTeX$' 2>/dev/null | grep -vx "$dlg" | head -1; }
poll 10 eval '[ -n "$(box)" ]' || fail "Insert showed no error box for an open brace"
b=$(box)
sleep 0.3
g=$(grey "$b")
[ "${g:-0}" -gt 100 ] && [ "${g:-255}" -lt 253 ] || fail "the error box is not painted (mean grey ${g:-none})"
xdotool windowactivate --sync "$b"; sleep 0.3; xdotool key Return
poll 10 eval '[ -z "$(box)" ]' || fail "the error box did not close"
xdotool windowactivate --sync "$dlg"; sleep 0.3; xdotool key Escape
poll 10 eval '! has_window "^LaTeX\$"' || fail "Escape did not close the LaTeX dialog"
quit

# 3. --no-placeholders: the batch converter's picture, no boxes.
start --no-placeholders
build_places
formula plain.png || fail "no picture of the window"
[ "$(differ plain.png "$BATCH")" = 0 ] ||
  fail "with --no-placeholders the window differs from the batch picture in $(differ plain.png "$BATCH") pixels"
quit
exit 0
INNER

FB="$scratch/fb" SCRATCH="$scratch" GOLDEN="$src/tests/golden/window" BATCH="$scratch/places_batch.png" XSESSION="$xsession" APP="$app" \
  timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -fbdir $scratch/fb" bash session.sh || exit 1
echo "vurk2 under openbox: empty places as the golden image, none with --no-placeholders, the LaTeX error box painted"
