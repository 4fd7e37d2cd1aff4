#!/usr/bin/env bash
# The MathML export read by real consumers: xmllint accepts the file of every
# built-in macro, of a formula holding every structure and of seeded random
# key scripts; headless Chromium draws the 18 macros on one page, each in its
# own positioned box, and ImageMagick finds ink in every box, of a size near
# the formula's own layout (the batch converter's formelSize at 100 dpi, where
# the largest size is 24 px, the font size the page sets) and inside the box.
# VURK2_MATHML_SHOT names a path to keep the screenshot at.
set -uo pipefail
bin="${VURK2_BUILD_DIR:?}/shell/vurk2-batch"
for tool in xmllint chromium convert; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vurk2-mathml.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# xmllint on one script's file.
check() {  # name keys
  if ! "$bin" --keys "$2" --mathml "$1.xml" --dump "$1.json" 2>"$1.err"; then
    problem "$1: vurk2-batch failed: $(cat "$1.err")"; return
  fi
  xmllint --noout "$1.xml" 2>"$1.lint" || { problem "$1: xmllint: $(head -3 "$1.lint")"; return; }
  grep -q '<math xmlns="http://www.w3.org/1998/Math/MathML" display="block">' "$1.xml" || problem "$1: no math element"
}

for n in $(seq 0 17); do check "m$n" "<macro $n>"; done
check structures 'x<F3>2<Right><F2>i<Right>+<F5>a<Right>b<Right><F6>c<Right>d<Right><F4>y<Right><root>3<Right>z<Right>'\
'<int>b<Right>a<Right>f<Right><sum>n<Right>k<Right>k<Right><prod><Right>k<Right>k<Right><lim>x<pal 4 2>0<Right>g<Right>'\
'<acc 1>v<Right><acc 2>w<Right><acc 3>AB<Right><acc 4>u<Right><iacc 5>a<iacc 6>o<paren (>p<Right><paren [>q<Right>'\
'<paren {>r<Right><sparen (>s<Right><sparen )>t<Right><matrix 2 3>1<Right>2<Right>3<Right>4<Right>5<Right>6<Right>'\
'<font 1>B<font 2>I<font 3>X<font 0>sin<pal 1 0>&<lt>>"'"'"'<0xE9><0x01><Enter>second line'

# Seeded random key scripts (the LaTeX test's mix in short).
typed='abcxyzXY019+-=()[]{}>&"'"'"'#$%^_~\ '
keys=(F2 F3 F4 F5 F6 F7 F8 lim sum prod root int Left Right Up Down Home End BS Enter 'matrix 2 2' 'acc 1' 'acc 3'
  'iacc 5' 'font 1' 'font 3' 'font 4' 'sparen )' 'paren {' 'pal 3 5' 'macro 13' '0x07' '0xE9' lt)
RANDOM=${VURK2_MATHML_SEED:-1}
for ((n = 0; n < ${VURK2_MATHML_COUNT:-100}; n++)); do
  s=""
  for ((k = 0; k < RANDOM % 40 + 5; k++)); do
    if ((RANDOM % 2)); then s+=${typed:RANDOM % ${#typed}:1}; else s+="<${keys[RANDOM % ${#keys[@]}]}>"; fi
  done
  check "r$n" "$s"
done

# The page: three columns of six boxes, 400 x 140 px each, 20 px apart.
W=400 H=140 G=20
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><style>'
  echo 'body{margin:0;background:#fff} div.b{position:absolute;overflow:hidden;background:#fff;box-sizing:border-box;padding-top:40px}'
  echo "div.b{width:${W}px;height:${H}px} math{font-size:24px;margin:0}</style></head><body>"
  for n in $(seq 0 17); do
    x=$((G + (n % 3) * (W + G))) y=$((G + (n / 3) * (H + G)))
    printf '<div class="b" style="left:%dpx;top:%dpx">' $x $y
    sed 1d "m$n.xml"
    echo '</div>'
  done
  echo '</body></html>'
} >page.html
PW=$((G + 3 * (W + G))) PH=$((G + 6 * (H + G)))
profile=$(mktemp -d "$work/profile.XXXXXX")
timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" --screenshot="$work/shot.png" \
  --window-size=$PW,$PH "file://$work/page.html" >chromium.log 2>&1
[ -s shot.png ] || { echo "FAIL: chromium wrote no screenshot"; tail -5 chromium.log; exit 1; }
[ -n "${VURK2_MATHML_SHOT:-}" ] && cp shot.png "$VURK2_MATHML_SHOT"

for n in $(seq 0 17); do
  x=$((G + (n % 3) * (W + G))) y=$((G + (n / 3) * (H + G)))
  # Ink: the trimmed box of the non-white pixels (a blank box trims to 1x1).
  read -r w h ox oy <<<"$(convert shot.png -crop ${W}x${H}+$x+$y +repage -fuzz 10% -trim -format '%w %h %X %Y' info: 2>/dev/null)"
  # The formula's own layout size at 100 dpi.
  read -r lw lh <<<"$(sed -n 's/.*"formelSize":{"cx":\([0-9]*\),"cy":\([0-9]*\)}.*/\1 \2/p' "m$n.json")"
  if [ -z "$w" ] || [ "$w" -le 1 ] || [ "$h" -le 1 ]; then
    problem "macro $n: nothing drawn in its box"; continue
  fi
  # Ink touching an edge of the box was cut off there.
  ox=${ox#+} oy=${oy#+}
  if [ "$ox" -le 0 ] || [ "$oy" -le 0 ] || [ $((ox + w)) -ge $W ] || [ $((oy + h)) -ge $H ]; then
    problem "macro $n: ink ${w}x$h at $ox,$oy reaches the edge of its box (cut off)"
  fi
  # About the layout's size: within half and twice of it.
  if [ $((2 * w)) -lt "$lw" ] || [ "$w" -gt $((2 * lw)) ] || [ $((2 * h)) -lt "$lh" ] || [ "$h" -gt $((2 * lh)) ]; then
    problem "macro $n: ink ${w}x$h, layout ${lw}x$lh"
  fi
  echo "macro $n: ink ${w}x$h, layout ${lw}x$lh"
done
[ $fail = 0 ] && echo "every MathML file is well-formed and every macro drew in the browser"
exit $fail
