#!/bin/bash
# The equation window in the Math style, on a real X server with a window
# manager (Xvfb and openbox), keys and clicks from xdotool, at 300 dpi:
# - typed x^2+y= and then a fraction a/b, the window shows, pixel for pixel,
#   the batch converter's bitmap of the same formula in the Math style at
#   the same resolution;
# - a click on the x puts the caret before it: q typed there comes out as
#   the batch converter draws qx^2+y=a/b;
# - Shift+Right selects the q: the window shows it inverted (more ink than
#   the picture, within the picture's box);
# - typed on to be wider than the window: a horizontal scroll bar, and the
#   wheel with Shift moves the view.
# A missing tool or program fails.
set -u
build="${VURK2_BUILD_DIR:?}"
src="${VURK2_SOURCE_DIR:-.}"
xsession="$(cd "$src" && pwd)/tests/support/xsession.sh"
app="$build/shell/vurk2"
batch="$build/shell/vurk2-batch"
for tool in xvfb-run xdotool xwd convert compare python3; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$app" ] && [ -x "$batch" ] || { echo "FAIL: vurk2 or vurk2-batch is not built"; exit 1; }
scratch="$build/test-scratch/math_window"
rm -rf "$scratch" && mkdir -p "$scratch/work" "$scratch/config/vurk2"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
export XDG_CONFIG_HOME="$scratch/config"
cd "$scratch/work" || exit 1

# Preferences at 300 dpi; new formulas in the Math style.
python3 - "$XDG_CONFIG_HOME/vurk2/vurk2.cfg" <<'PY' || exit 1
import struct, sys
b = b"Vurk/2\0" + struct.pack("<7I", 300, 1, 1, 0, 1, 300, 0)
b += b"Times New Roman".ljust(50, b"\0")
for _ in range(6):
    b += struct.pack("<9I", 0, 0, 0, 0, 0, 0, 0, 0, 0)
open(sys.argv[1], "wb").write(b)
PY
echo "typesetting math" >"$XDG_CONFIG_HOME/vurk2/settings"

# The pictures to expect, ink trimmed.
n=0
for keys in 'x<F3>2<Right>+y=' 'x<F3>2<Right>+y=<F5>a<Right>b' 'x<F3>2<Right>+y=<F5>a<Right>b<C-Home>q'; do
  n=$((n + 1))
  "$batch" --style math --resolution 300 --bmp-res 300 --keys "$keys" --bmp "step$n.bmp" || exit 1
  convert "step$n.bmp" -colorspace Gray -threshold 50% -trim +repage "$scratch/step$n.png" || exit 1
  [ "$(convert "$scratch/step$n.png" -format '%w' info:)" -gt 20 ] || { echo "FAIL: the batch picture $n is empty"; exit 1; }
done

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start; openbox runs
# the equation window below its ruler, ink trimmed, equal to a batch picture
shows() {
  xwd -id "$eq" -silent 2>/dev/null | convert xwd:- -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage \
    shown.png 2>/dev/null && [ "$(compare -metric AE shown.png "$SCRATCH/$1.png" null: 2>&1)" = 0 ]
}
start --no-placeholders
xdotool windowactivate --sync "$main"
sleep 0.5
xdotool type --delay 80 'x'
xdotool key F3
xdotool type --delay 80 '2'
xdotool key Right
xdotool type --delay 80 '+y='
poll 10 shows step1 || fail "x^2+y= is not drawn as the batch converter's Math picture"
xdotool key F5
xdotool type --delay 80 'a'
xdotool key Right
xdotool type --delay 80 'b'
poll 10 shows step2 || fail "the fraction is not drawn as the batch converter's Math picture"
cp shown.png "$SCRATCH/shown.png"
# The x: near the ink's left edge, half way down (the window's ruler is 10 rows).
geo=$(xwd -id "$eq" -silent | convert xwd:- -crop +0+10 +repage -colorspace Gray -threshold 50% -negate -trim -format '%X %Y %h' info:)
read -r ix iy ih <<<"$(tr -d '+' <<<"$geo")"
xdotool mousemove --window "$eq" $((ix + 6)) $((10 + iy + ih / 2)) click 1
sleep 0.5
xdotool windowactivate --sync "$main"
xdotool type --delay 80 'q'
poll 10 shows step3 || fail "the click did not put the caret before the x (q typed there)"
# Shift+Left selects the q, drawn inverted: more ink, inside the same box.
xdotool key Left shift+Right
inverted() {
  xwd -id "$eq" -silent 2>/dev/null | convert xwd:- -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage \
    sel.png 2>/dev/null || return 1
  local a b
  a=$(convert sel.png -negate -format '%[fx:int(w*h*mean+0.5)]' info:)
  b=$(convert "$SCRATCH/step3.png" -negate -format '%[fx:int(w*h*mean+0.5)]' info:)
  [ "$a" -gt $((b + 200)) ]
}
poll 10 inverted || fail "the selected q is not shown inverted"
# A formula wider than the window: a horizontal scroll bar, and the wheel
# with Shift moves the view (the caret's scrolling is the editor tests').
xdotool key End
for _ in $(seq 30); do xdotool type --delay 20 '+m'; done
shot() { xwd -id "$eq" -silent 2>/dev/null | convert xwd:- "$1" 2>/dev/null; }
hbar() {
  shot bar.png || return 1
  local v
  v=$(convert bar.png -crop "1x1+$(( $(identify -format %w bar.png) / 2 ))+$(( $(identify -format %h bar.png) - 6 ))" \
    -colorspace Gray -format '%[fx:int(255*mean)]' info:)
  [ "$v" -lt 250 ] && [ "$v" -gt 5 ]
}
poll 10 hbar || fail "no horizontal scroll bar for a Math formula wider than the window"
shot end.png
xdotool mousemove --window "$eq" 100 40 keydown shift click 4 click 4 click 4 keyup shift
# (the left half only: the caret, which blinks, stands at the right)
left() { convert "$1" -crop 300x150+0+10 +repage gray:-; }
moved() { shot wheeled.png && ! cmp -s <(left end.png) <(left wheeled.png); }
poll 10 moved || fail "Shift and the wheel did not move the view"
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
INNER

XSESSION="$xsession" SCRATCH="$scratch" APP="$app" timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash session.sh || exit 1
echo "Math style on X: the window draws the batch converter's Math pictures, a click places the caret, a selection is inverted (last picture: $scratch/shown.png)"
