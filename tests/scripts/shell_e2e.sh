#!/bin/bash
# The desktop program as a person uses it, on a real X server (Xvfb, no window
# manager): start vurk2 in a scratch directory, agree to the notice, type
# x F3 2 Right + F5 1 Right 2 with xdotool, click the Lower Greek button and
# its alpha, and wait until the equation window shows exactly the batch
# converter's rendering of the same input at 100 dpi (a frame in which the
# flashing caret is off); copy to the clipboard from the popup menu and read
# the image back with xclip from another process, and the other types it
# lists (image/png, image/svg+xml, application/pdf, text/plain); end through
# Quit, which asks about the unsaved formula, and No, which exits 0 and leaves
# the configuration file as start-up wrote it in the user's configuration
# directory ($XDG_CONFIG_HOME/vurk2), with nothing written into the working
# directory. A missing X tool or program fails.
set -u
build="${VURK2_BUILD_DIR:?}"
src="${VURK2_SOURCE_DIR:-.}"
xsession="$(cd "$src" && pwd)/tests/support/xsession.sh"
app="$build/shell/vurk2"
batch="$build/shell/vurk2-batch"
for tool in xvfb-run xdotool xclip xwd convert compare identify rsvg-convert pdftoppm; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 1
  fi
done
if [ ! -x "$app" ] || [ ! -x "$batch" ]; then
  echo "FAIL: vurk2 or vurk2-batch is not built"
  exit 1
fi
scratch="$build/test-scratch/shell_e2e"
rm -rf "$scratch" && mkdir -p "$scratch"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
cd "$scratch" || exit 1
export XDG_CONFIG_HOME="$scratch/config"

# The picture to expect: the formula's ink, and its size on the clipboard.
"$batch" --keys 'x<F3>2<Right>+<F5>1<Right>2<pal 1 0>' --bmp-res 100 --bmp batch.bmp --dump batch.json || exit 1
convert batch.bmp -colorspace Gray -threshold 50% -trim +repage batch_ink.png || exit 1
"$batch" --keys 'x<F3>2<Right>+<F5>1<Right>2<pal 1 0>' --latex '\beta' --bmp-res 100 --bmp pasted.bmp || exit 1
convert pasted.bmp -colorspace Gray -threshold 50% -trim +repage pasted_ink.png || exit 1
want_clip=$(sed -n 's/.*"formelSize":{"cx":\([0-9]*\),"cy":\([0-9]*\)}.*/\1x\2/p' batch.json)
[ -n "$want_clip" ] || { echo "FAIL: no formula size in the batch dump"; exit 1; }

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start
visible_count() { xdotool search --onlyvisible --classname vurk2 2>/dev/null | wc -l; }
more_windows() { [ "$(visible_count)" -gt "$1" ]; }
# the equation window below its ruler, ink trimmed, equal to the batch picture
eq_matches() {
  xwd -id "$eq" -silent 2>/dev/null | convert xwd:- window.png 2>/dev/null || return 1
  convert window.png -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage window_ink.png 2>/dev/null
  [ "$(compare -metric AE window_ink.png batch_ink.png null: 2>&1)" = "0" ]
}
# the same against the formula with a beta pasted at its end
eq_matches_pasted() {
  xwd -id "$eq" -silent 2>/dev/null | convert xwd:- window.png 2>/dev/null || return 1
  convert window.png -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage window_ink.png 2>/dev/null
  [ "$(compare -metric AE window_ink.png pasted_ink.png null: 2>&1)" = "0" ]
}
clip_ready() { xclip -selection clipboard -t image/bmp -o >clip.bmp 2>/dev/null && [ -s clip.bmp ]; }
# every type of the copy listed, and each read by xclip from this process's view
clip_all() {
  xclip -selection clipboard -t TARGETS -o >targets.txt 2>/dev/null || return 1
  for t in image/bmp image/png image/svg+xml application/pdf text/plain; do
    grep -qx "$t" targets.txt || return 1
  done
  xclip -selection clipboard -t image/png -o >clip.png &&
    xclip -selection clipboard -t image/svg+xml -o >clip.svg &&
    xclip -selection clipboard -t application/pdf -o >clip.pdf &&
    xclip -selection clipboard -t text/plain -o >clip.txt
}

start --no-placeholders  # the window is compared with batch pictures
cfg="$XDG_CONFIG_HOME/vurk2/vurk2.cfg"
poll 10 test -s "$cfg" || fail "start-up wrote no configuration file"
cfg_before=$(md5sum <"$cfg"; stat -c '%i %y' "$cfg")
[ ! -e vurk2.cfg ] || fail "start-up wrote vurk2.cfg into the working directory"


xdotool windowfocus --sync "$main"
xdotool type x; xdotool key F3; xdotool type 2; xdotool key Right
xdotool type +; xdotool key F5; xdotool type 1; xdotool key Right; xdotool type 2
# The Lower Greek button (omega) of the main dialog, then alpha on the palette.
xdotool mousemove --window "$main" 34 28 click 1
poll 10 has_window '^Lower Greek$' || fail "the Lower Greek palette did not open"
xdotool mousemove --window "$(window '^Lower Greek$')" 24 16 click 1
poll 10 eq_matches || fail "the equation window does not show the batch rendering ($(identify -format '%wx%h' window_ink.png 2>/dev/null) against $(identify -format '%wx%h' batch_ink.png))"

# Copy to ClipBoard from the popup menu: F9, Edit, its last entry.
xdotool windowfocus --sync "$main"
n=$(visible_count)
xdotool key F9
poll 5 more_windows "$n" || fail "F9 opened no popup menu"
xdotool key e
poll 5 more_windows "$((n + 1))" || fail "the Edit submenu did not open"
xdotool key Up Return
poll 5 clip_ready || fail "nothing on the clipboard ($(xclip -selection clipboard -t TARGETS -o 2>&1 | tr '\n' ' '))"
poll 5 clip_all || fail "the clipboard lacks a type: $(tr '\n' ' ' <targets.txt)"

# Undo and Redo in the real window: Ctrl+Z takes the alpha back, Ctrl+Y
# brings it again.
xdotool windowfocus --sync "$main"
xdotool key ctrl+z
poll 10 eval '! eq_matches' || fail "Ctrl+Z changed nothing"
xdotool key ctrl+y
poll 10 eq_matches || fail "Ctrl+Y did not bring the formula back"
# Copy (nothing selected: the whole formula) offers our fragment, the
# pictures, MathML and the LaTeX, read from another process.
xdotool key ctrl+c
frag_ready() {
  xclip -selection clipboard -t TARGETS -o >frag_targets.txt 2>/dev/null || return 1
  for t in application/x-vurk2-fragment image/png image/svg+xml application/pdf application/mathml+xml text/plain; do
    grep -qx "$t" frag_targets.txt || return 1
  done
  xclip -selection clipboard -t application/x-vurk2-fragment -o >frag.vurk 2>/dev/null && [ -s frag.vurk ] &&
    xclip -selection clipboard -t image/png -o >copy.png 2>/dev/null && identify copy.png >/dev/null 2>&1 &&
    xclip -selection clipboard -t image/svg+xml -o >copy.svg 2>/dev/null &&
    rsvg-convert copy.svg -o copy_svg.png 2>/dev/null &&
    xclip -selection clipboard -t text/plain -o >copy.txt 2>/dev/null && grep -q 'x}*^{2}' copy.txt
}
poll 5 frag_ready || fail "Copy did not offer the fragment, pictures, MathML and LaTeX: $(xclip -selection clipboard -t TARGETS -o 2>&1 | tr '\n' ' ')"
grep -q '"format":"vurk2"' frag.vurk || fail "the copied formula is not our file format: $(head -c 80 frag.vurk)"
# Text another program put on the clipboard is pasted as LaTeX.
printf '%s' '\beta' | xclip -selection clipboard -i
xdotool key ctrl+v
poll 10 eq_matches_pasted || fail "Ctrl+V of the text \\beta did not paste a beta"

# Quit with the formula unsaved: "Save changes?", answered No; the program
# ends by itself with 0.
xdotool mousemove --window "$main" 318 72 click 1
poll 10 has_window '^Unsaved changes$' || fail "Quit asked no question"
xdotool windowfocus --sync "$(window '^Unsaved changes$')" key n
poll 15 eval '! running' || fail "vurk2 still runs after Quit and No"
wait "$pid"
rc=$?
pid=
[ "$rc" = 0 ] || fail "vurk2 exited with $rc after Quit and No ($(tail -3 app.log))"
[ "$(md5sum <"$cfg"; stat -c '%i %y' "$cfg")" = "$cfg_before" ] || fail "quitting changed vurk2.cfg"
exit 0
INNER

XSESSION="$xsession" APP="$app" timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" bash session.sh || exit 1

got=$(identify -format '%wx%h' clip.bmp 2>/dev/null)
if [ "$got" != "$want_clip" ]; then
  echo "FAIL: clipboard image is '$got', expected '$want_clip'"
  exit 1
fi
# The other types, read by their consumers: the PNG is the 300 dpi export
# (transparent, its density stored), the SVG and PDF render, the text is the
# LaTeX fragment.
"$batch" --keys 'x<F3>2<Right>+<F5>1<Right>2<pal 1 0>' --png batch.png || exit 1
want_png="$(identify -format '%wx%h' batch.png) 300 True"
got_png=$(identify -units PixelsPerInch -format '%wx%h %[fx:round(resolution.x)] %A' clip.png 2>&1)
[ "$got_png" = "$want_png" ] || { echo "FAIL: clipboard PNG is '$got_png', expected '$want_png'"; exit 1; }
cmp -s clip.png batch.png || { echo "FAIL: clipboard PNG differs from the batch PNG"; exit 1; }
rsvg-convert -o clip_svg.png clip.svg || { echo "FAIL: rsvg-convert cannot render the clipboard SVG"; exit 1; }
pdftoppm -r 72 -png -singlefile clip.pdf clip_pdf || { echo "FAIL: pdftoppm cannot render the clipboard PDF"; exit 1; }
grep -q 'x}*^{2}' clip.txt || { echo "FAIL: clipboard text is not the LaTeX fragment: $(cat clip.txt)"; exit 1; }
echo "vurk2 end to end: the window shows the batch rendering $(identify -format '%wx%h' batch_ink.png), clipboard $got, Quit and No exit 0 without writing vurk2.cfg"
