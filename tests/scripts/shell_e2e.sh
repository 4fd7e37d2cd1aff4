#!/bin/bash
# The desktop program as a person uses it, on a real X server (Xvfb, no window
# manager): start vurk2 in a scratch directory, agree to the notice, type
# x F3 2 Right + F5 1 Right 2 with xdotool, click the Lower Greek button and
# its alpha, compare the equation window's picture with the batch converter's
# rendering of the same input at 100 dpi, copy to the clipboard from the popup
# menu and read the image back with xclip from another process.
# Skipped (exit 0) when the X tools or the program are missing.
set -u
build="${VURK2_BUILD_DIR:?}"
src="${VURK2_SOURCE_DIR:-.}"
app="$build/shell/vurk2"
batch="$build/shell/vurk2-batch"
for tool in xvfb-run xdotool xclip xwd convert compare; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool is not installed: skipping the end-to-end run of vurk2"
    exit 0
  fi
done
if [ ! -x "$app" ] || [ ! -x "$batch" ]; then
  echo "vurk2 or vurk2-batch is not built: skipping"
  exit 0
fi
scratch="$build/test-scratch/shell_e2e"
rm -rf "$scratch" && mkdir -p "$scratch"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"

cat >"$scratch/session.sh" <<'INNER'
set -u
cd "$SCRATCH"
fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
wait_window() {  # name pattern -> window id
  for _ in $(seq 100); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
env QT_QPA_PLATFORM=xcb "$APP" >app.log 2>&1 &
pid=$!
notice=$(wait_window '^Vurk/2$') || fail "no start-up notice"
xdotool windowfocus --sync "$notice" key space
main=$(wait_window 'WYSIWYG formula editor') || fail "no main dialog"
eq=$(wait_window '^Eq-Window$') || fail "no equation window"
sleep 0.5
xdotool windowfocus --sync "$main"
xdotool type x; xdotool key F3; xdotool type 2; xdotool key Right
xdotool type +; xdotool key F5; xdotool type 1; xdotool key Right; xdotool type 2
# The Lower Greek button (omega) of the main dialog, then alpha on the palette.
xdotool mousemove --window "$main" 34 28 click 1
greek=$(wait_window '^Lower Greek$') || fail "the Lower Greek palette did not open"
sleep 0.3
xdotool mousemove --window "$greek" 24 16 click 1
sleep 0.5
xwd -id "$eq" -silent | convert xwd:- window.png || fail "no screenshot"
# Copy to ClipBoard from the popup menu: F9, Edit, its last entry.
xdotool windowfocus --sync "$main"
xdotool key F9; sleep 0.3; xdotool key e; sleep 0.2; xdotool key Up Return
sleep 0.5
xclip -selection clipboard -t TARGETS -o >targets.txt 2>&1
xclip -selection clipboard -t image/png -o >clip.png 2>/dev/null || fail "nothing on the clipboard ($(cat targets.txt))"
# The program ends here; quitting is covered by the window tests.
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INNER

SCRATCH="$scratch" APP="$app" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$scratch/session.sh" || exit 1
cd "$scratch"
"$batch" --keys 'x<F3>2<Right>+<F5>1<Right>2<pal 1 0>' --bmp-res 100 --bmp batch.bmp --dump batch.json || exit 1

# The formula area: below the 10-pixel ruler, ink trimmed, on both sides.
convert window.png -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage window_ink.png
convert batch.bmp -colorspace Gray -threshold 50% -trim +repage batch_ink.png
ws=$(identify -format '%wx%h' window_ink.png)
bs=$(identify -format '%wx%h' batch_ink.png)
if [ "$ws" != "$bs" ]; then
  echo "FAIL: formula in the window is $ws, the batch rendering $bs"
  exit 1
fi
# The only difference allowed is the caret: a bar 2 pixels wide, at most
# one line high (24 pixels), where the batch rendering has no ink.
compare -metric AE window_ink.png batch_ink.png -compose src -highlight-color black -lowlight-color white \
  diff.png 2>diff.txt
diff=$(cat diff.txt)
if [ "${diff%%.*}" != "0" ]; then
  caret=$(convert diff.png -trim -format '%wx%h' info:)
  if [ "${caret%%x*}" -gt 2 ] || [ "${caret##*x}" -gt 24 ]; then
    echo "FAIL: window and batch rendering differ in $diff pixels ($caret), more than the caret"
    exit 1
  fi
fi

# The clipboard image: FormelSize of the screen layout.
want=$(sed -n 's/.*"formelSize":{"cx":\([0-9]*\),"cy":\([0-9]*\)}.*/\1x\2/p' batch.json)
got=$(identify -format '%wx%h' clip.png 2>/dev/null)
if [ -z "$want" ] || [ "$got" != "$want" ]; then
  echo "FAIL: clipboard image is '$got', expected '$want'"
  exit 1
fi
echo "vurk2 end to end: formula $ws matches the batch rendering, clipboard $got"
