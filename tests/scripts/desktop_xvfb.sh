#!/bin/bash
# The desktop program on a real X server (Xvfb, no window manager), as a user
# of today's desktop meets it:
# - the preferences: an old vurk2.cfg in the working directory is taken over
#   into an empty $XDG_CONFIG_HOME/vurk2/ and left as it was; --config FILE
#   writes FILE and nothing in the user directory;
# - Quit answered No gives the keyboard back: the next key typed, without
#   focusing any window, reaches the formula;
# - a palette given the keyboard (not by a click) is worked with Tab and
#   Space, and gives the keyboard back to the formula;
# - a configuration file whose six position records are absurd (y 0x80000000
#   and the like) starts, and every palette opens on the screen;
# - the equation window grows: at 300 dpi a fraction is taller than the
#   window, which shows a vertical scroll bar and scrolls with the wheel;
#   resized with xdotool it shows the whole fraction, pixel for pixel the
#   batch converter's rendering, without bars; the next start comes up at the
#   new size (kept in eqwindow beside the preferences), the main dialog keeps
#   its size.
# A missing tool or program fails. The X server runs with -noreset: it would
# otherwise reset between two runs of the program, and a start at that moment
# finds no display.
set -u
build="${VURK2_BUILD_DIR:?}"
src="${VURK2_SOURCE_DIR:-.}"
xsession="$(cd "$src" && pwd)/tests/support/xsession.sh"
app="$build/shell/vurk2"
for tool in xvfb-run xdotool xwd xprop convert identify compare python3; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$app" ] || { echo "FAIL: vurk2 is not built"; exit 1; }
scratch="$build/test-scratch/desktop_xvfb"
rm -rf "$scratch" && mkdir -p "$scratch/work"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
cd "$scratch/work" || exit 1

# A configuration file: Resolution, Position and the six position records
# (cy, cx, y, x of each) as given.
make_cfg() {  # file resolution "cy cx y x" for all six records
  python3 - "$@" <<'PY'
import struct, sys
path, res, rec = sys.argv[1], int(sys.argv[2]), [int(v, 0) for v in sys.argv[3].split()]
b = b"Vurk/2\0" + struct.pack("<7I", res, 1, 1, 0, 1, 300, 0)
b += b"Times New Roman".ljust(50, b"\0")
for _ in range(6):
    b += struct.pack("<9I", 0, *[v & 0xFFFFFFFF for v in rec], 0, 0, 0, 0)
open(path, "wb").write(b)
PY
}
make_cfg old.cfg 150 "0 0 0 0"
cp old.cfg vurk2.cfg
make_cfg absurd.cfg 100 "100 120 0x80000000 0x7FFFFFFF"
make_cfg dpi300.cfg 300 "0 0 0 0"
"$build/shell/vurk2-batch" --resolution 300 --bmp-res 300 --keys '<F5>1<Right>2' --bmp frac.bmp || exit 1
convert frac.bmp -colorspace Gray -threshold 50% -trim +repage "$scratch/frac_ink.png" || exit 1
rm frac.bmp
# What the first session shows (its preferences: 150 dpi): x beta, then x beta y.
for f in "x<pal 1 1>:xbeta" "x<pal 1 1>y:xbetay"; do
  "$build/shell/vurk2-batch" --resolution 150 --bmp-res 150 --keys "${f%%:*}" --bmp p.bmp || exit 1
  convert p.bmp -colorspace Gray -threshold 50% -trim +repage "$scratch/${f##*:}.png" || exit 1
  rm p.bmp
done

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start
# Quit, Yes (or, with a formula typed and not saved, "Save changes?" answered
# No): the program ends with 0.
asked() { has_window '^You selected to quit Vurk/2$' || has_window '^Unsaved changes$'; }
quit() {
  xdotool mousemove --window "$main" 318 72 click 1
  poll 10 asked || fail "Quit asked no question"
  if has_window '^Unsaved changes$'; then
    xdotool windowfocus --sync "$(window '^Unsaved changes$')" key n
  else
    xdotool windowfocus --sync "$(window '^You selected to quit Vurk/2$')" key Return
  fi
  poll 15 eval '! running' || fail "vurk2 still runs after Quit and Yes"
  wait "$pid"; local rc=$?; pid=
  [ "$rc" = 0 ] || fail "vurk2 exited $rc ($(tail -3 app.log))"
}
# The width of the equation window's ink below the ruler (the caret alone is 2).
ink_width() {
  xwd -id "$eq" -silent 2>/dev/null | convert xwd:- -crop +0+12 +repage -colorspace Gray -threshold 50% -negate \
    -trim -format '%w' info: 2>/dev/null
}
typed() { [ "$(ink_width)" -gt 4 ] 2>/dev/null; }

# 1. The old file is taken over; the working directory is left alone.
export XDG_CONFIG_HOME="$PWD/../config"
start --no-placeholders  # the window is compared with batch pictures
new="$XDG_CONFIG_HOME/vurk2/vurk2.cfg"
poll 10 test -s "$new" || fail "nothing was saved in the user directory"
cmp -s "$new" old.cfg || fail "the user directory's file is not the old one's values"
cmp -s vurk2.cfg old.cfg || fail "the old file was changed"

# 2. Quit, No: the key typed next reaches the formula.
xdotool mousemove --window "$main" 318 72 click 1
poll 10 has_window '^You selected to quit Vurk/2$' || fail "Quit asked no question"
xdotool windowfocus --sync "$(window '^You selected to quit Vurk/2$')" key Escape
poll 10 eval '! has_window "^You selected to quit Vurk/2$"' || fail "the question stayed"
running || fail "No ended the program"
sleep 0.3
xdotool key x
poll 10 typed || fail "after Quit and No the key did not reach the formula (ink width $(ink_width))"

# 2b. A palette brought forward from the keyboard (focus given, no click):
# its first button (alpha) has the focus, Tab moves it to the next (beta),
# Space presses it, and the keyboard is back with the main dialog, where the
# next key goes into the formula.
xdotool mousemove --window "$main" 34 28 click 1
poll 10 has_window '^Lower Greek$' || fail "the Lower Greek palette did not open"
# the equation window below its ruler, ink trimmed, equal to a batch picture
shows() {
  xwd -id "$eq" -silent 2>/dev/null | convert xwd:- -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage \
    ../shown.png 2>/dev/null && [ "$(compare -metric AE ../shown.png "$1" null: 2>&1)" = 0 ]
}
xdotool windowfocus --sync "$(window '^Lower Greek$')"
sleep 0.3
xdotool key Tab space
poll 10 shows "$XBETA" || fail "Tab and Space in the palette did not type beta after the x"
xdotool key y
poll 10 shows "$XBETAY" || fail "after the palette's button the keyboard did not come back to the formula"
quit
[ "$(ls)" = "$(printf 'absurd.cfg\napp.log\ndpi300.cfg\nold.cfg\nsession.sh\nvurk2.cfg')" ] || fail "the working directory changed: $(ls | tr '\n' ' ')"

# 3. --config: that file, and the user directory untouched.
rm -rf "$XDG_CONFIG_HOME"
start --config "$PWD/../named.cfg"
poll 10 test -s ../named.cfg || fail "--config wrote no file"
quit
[ ! -e "$XDG_CONFIG_HOME" ] || fail "--config still wrote into the user directory"

# 4. Absurd positions: every palette opens, on the screen.
start --config "$PWD/absurd.cfg"
for b in "34 Lower Greek" "94 Upper Greek" "156 Accents" "218 Integrals" "278 Arrows" "338 Specials"; do
  x=${b%% *}; name=${b#* }
  xdotool mousemove --window "$main" "$x" 28 click 1
  poll 10 has_window "^$name\$" || fail "the $name palette did not open"
  eval "$(xdotool getwindowgeometry --shell "$(window "^$name\$")")"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
    fail "the $name palette is off the screen at $X,$Y (${WIDTH}x$HEIGHT)"
done
running || fail "vurk2 ended while the palettes opened ($(tail -3 app.log))"
quit

# 5. The growing equation window.
shot() { xwd -id "$eq" -silent 2>/dev/null | convert xwd:- "$1" 2>/dev/null; }
# the grey of a scroll bar at the middle of the right edge (neither white nor black)
vbar() { shot bar.png && [ "$(convert bar.png -crop "1x1+$(( $(identify -format %w bar.png) - 6 ))+$(( $(identify -format %h bar.png) / 2 ))" -colorspace Gray -format '%[fx:int(255*mean)]' info:)" -lt 250 ] &&
  [ "$(convert bar.png -crop "1x1+$(( $(identify -format %w bar.png) - 6 ))+$(( $(identify -format %h bar.png) / 2 ))" -colorspace Gray -format '%[fx:int(255*mean)]' info:)" -gt 5 ]; }
ink_top() { convert "$1" -crop +0+12 +repage -colorspace Gray -threshold 50% -negate -trim -format '%Y' info: | tr -d '+'; }
whole() { shot big.png && convert big.png -crop +0+10 +repage -colorspace Gray -threshold 50% -trim +repage big_ink.png &&
  [ "$(compare -metric AE big_ink.png "$FRAC" null: 2>&1)" = 0 ]; }
cp dpi300.cfg ../dpi300.cfg
start --no-placeholders --config "$PWD/../dpi300.cfg"
eval "$(xdotool getwindowgeometry --shell "$main")"; main_size="${WIDTH}x$HEIGHT"
eval "$(xdotool getwindowgeometry --shell "$eq")"; start_size="${WIDTH}x$HEIGHT"
xdotool windowfocus --sync "$main"
xdotool key F5; xdotool type 1; xdotool key Right; xdotool type 2
poll 10 vbar || fail "no vertical scroll bar for a fraction taller than the window at 300 dpi"
shot small.png
before=$(ink_top small.png)
scrolled() { shot wheeled.png && [ "$(ink_top wheeled.png)" != "$before" ]; }
xdotool mousemove --window "$eq" 100 60 click 5 click 5
poll 10 scrolled || fail "the wheel did not scroll the formula"
# (440 high: the window stays below the main dialog on the 1024-pixel screen,
# where a window manager would push a taller one up over the dialog)
xdotool windowsize --sync "$eq" 900 440
poll 10 whole || fail "the larger window does not show the whole fraction as the batch converter draws it"
vbar && fail "the scroll bar stayed although the fraction fits"
cp big.png ../resized.png
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "${WIDTH}x$HEIGHT" = "$main_size" ] || fail "the main dialog changed its size to ${WIDTH}x$HEIGHT"
# What a window manager is told: the main dialog's smallest and largest size
# are its size; the equation window's are not.
hints=$(xprop -id "$main" WM_NORMAL_HINTS)
grep -q "minimum size: $WIDTH by $HEIGHT" <<<"$hints" && grep -q "maximum size: $WIDTH by $HEIGHT" <<<"$hints" ||
  fail "the main dialog may be resized: $hints"
xprop -id "$eq" WM_NORMAL_HINTS | grep -q 'maximum size: 900 by 440' && fail "the equation window may not be resized"
quit
[ "$(cat ../eqwindow 2>/dev/null)" = "900 440" ] || fail "the size was not kept: $(ls ..)"
start --config "$PWD/../dpi300.cfg"
eval "$(xdotool getwindowgeometry --shell "$eq")"
[ "${WIDTH}x$HEIGHT" = "900x440" ] || fail "the next start's equation window is ${WIDTH}x$HEIGHT, not 900x440 (first $start_size)"
quit
exit 0
INNER

XSESSION="$xsession" FRAC="$scratch/frac_ink.png" XBETA="$scratch/xbeta.png" XBETAY="$scratch/xbetay.png" APP="$app" timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash session.sh || exit 1
echo "vurk2 on X: old preferences taken over, --config honoured, Quit/No keeps the keyboard, absurd positions open on the screen, the equation window resized shows the whole 300 dpi fraction (screenshot: $scratch/resized.png)"
