#!/bin/bash
# Typing signs in the desktop program on a real X server with a window
# manager (Xvfb and openbox), keys from xdotool:
# - x, then "\alpha" and Space: the alpha is inserted;
# - π, ≤ and ℝ typed as characters (one xdotool call each, slowly: xdotool
#   maps each such character to a spare key first, which a fast press can
#   overtake) go in as the signs;
# - "\fr" and Tab build a fraction, filled with 1 and 2;
# - "\al" opens the command list under the caret, Escape closes it and the
#   formula is as it was;
# - the Relations palette, opened from the popup menu by keyboard, inserts
#   its first sign, and the keys stay with the formula.
# After each step the equation window shows exactly the batch converter's
# rendering of the same formula. Screenshots of the list and the palette are
# kept in the scratch directory. A missing tool or program fails.
set -u
build="${VURK2_BUILD_DIR:?}"
src="${VURK2_SOURCE_DIR:-.}"
xsession="$(cd "$src" && pwd)/tests/support/xsession.sh"
app="$build/shell/vurk2"
batch="$build/shell/vurk2-batch"
for tool in xvfb-run xdotool xwd import convert compare; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$app" ] && [ -x "$batch" ] || { echo "FAIL: vurk2 or vurk2-batch is not built"; exit 1; }
scratch="$build/test-scratch/typing_xvfb"
rm -rf "$scratch" && mkdir -p "$scratch/work"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
export XDG_CONFIG_HOME="$scratch/config"
cd "$scratch/work" || exit 1

# The pictures to expect, ink trimmed.
n=0
for keys in 'x<\alpha>' 'x<\alpha>π≤ℝ' 'x<\alpha>π≤ℝ<\frac>1<Right>2' 'x<\alpha>π≤ℝ<\frac>1<Right>2<Right><pal 6 0>'; do
  n=$((n + 1))
  "$batch" --resolution 100 --bmp-res 100 --keys "$keys" --bmp "step$n.bmp" || exit 1
  convert "step$n.bmp" -colorspace Gray -threshold 50% -trim +repage "$scratch/step$n.png" || exit 1
done

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start; openbox runs
# the equation window below its ruler, ink trimmed, equal to a batch picture
shows() {
  xwd -id "$eq" -silent 2>/dev/null | convert xwd:- -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage \
    shown.png 2>/dev/null && [ "$(compare -metric AE shown.png "$SCRATCH/$1.png" null: 2>&1)" = 0 ]
}
slowly() { for c in "$@"; do xdotool type --delay 150 "$c"; sleep 0.2; done; }
start
xdotool windowactivate --sync "$main"
sleep 0.5
xdotool type --delay 80 'x\alpha '
poll 10 shows step1 || fail "x and \\alpha Space did not give x alpha"
slowly 'π' '≤' 'ℝ'
poll 10 shows step2 || fail "π ≤ ℝ typed did not go in as the signs"
xdotool type --delay 80 '\fr'
poll 5 has_window '^Commands$' || fail "no command list after \\fr"
import -window root "$SCRATCH/list.png"
xdotool key Tab
poll 5 eval '! has_window "^Commands$"' || fail "the command list stayed after Tab"
xdotool type --delay 80 '1'
xdotool key Right
xdotool type --delay 80 '2'
poll 10 shows step3 || fail "\\fr Tab 1 Right 2 did not build the fraction"
xdotool key Right
xdotool type --delay 80 '\al'
poll 5 has_window '^Commands$' || fail "no command list after \\al"
xdotool key Escape
poll 5 eval '! has_window "^Commands$"' || fail "Escape left the command list"
poll 10 shows step3 || fail "Escape changed the formula"
# The popup menu by keyboard: F9, the Palettes menu, its second entry.
xdotool key F9
sleep 0.5
xdotool key p Down Return
poll 10 has_window '^Relations$' || fail "the Relations palette did not open"
sleep 0.5
import -window root "$SCRATCH/palette.png"
# its first button, at the top left
xdotool mousemove --window "$(window '^Relations$')" 12 12 click 1
poll 10 shows step4 || fail "the Relations palette's first button did not insert its sign"
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
INNER

XSESSION="$xsession" SCRATCH="$scratch" APP="$app" timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash session.sh || exit 1
echo "typing on X: \\alpha, π ≤ ℝ, \\fr Tab, Escape and the Relations palette as the batch draws them (screenshots: $scratch/list.png, $scratch/palette.png)"
