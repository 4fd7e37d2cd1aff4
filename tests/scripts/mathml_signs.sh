#!/usr/bin/env bash
# MathML of brackets, text and accents as headless Chromium draws it, each
# formula in its own box of one page, measured by ImageMagick:
# - a plain bracket (typed, not a bracket structure) beside a fraction keeps
#   its size: the bracket's ink is clearly lower than the fraction's, while a
#   bracket structure's fence grows to it, as do a double bar pair's and a
#   floor pair's read from LaTeX;
# - a matrix's cells are left-aligned as drawn: in a column of "W" over "i"
#   both start at the same column;
# - a text run keeps its blanks: "if x" is wider than "ifx";
# - every line accent draws ink over (or under, the underline) its letter:
#   the accented x is taller than the x alone.
set -uo pipefail
bin="${VURK2_BUILD_DIR:?}/shell/vurk2-batch"
for tool in chromium convert; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vurk2-mathml-signs.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# The cases: name and key script (or LaTeX after "tex:").
names=() scripts=()
add() { names+=("$1"); scripts+=("$2"); }
add plain '(<F5>a<Right>b<Right>)'
add fence '<paren (><F5>a<Right>b<Right>'
add fraction '<F5>a<Right>b<Right>'
add dbar 'tex:\left\|\frac{a}{b}\right\|'
add floor 'tex:\left\lfloor\frac{a}{b}\right\rfloor'
add matrix '<matrix 2 1>W<Right>i<Right>'
add text 'if x'
add notext 'ifx'
add plainx '<font 2>x'
for a in 1 2 3 4 7 8 9 10 11 12 13 14 15; do add "acc$a" "<acc $a><font 2>x"; done

W=300 H=160 G=20 C=4
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><style>'
  echo 'body{margin:0;background:#fff} div.b{position:absolute;overflow:hidden;background:#fff;padding:40px 0 0 40px;box-sizing:border-box}'
  echo "div.b{width:${W}px;height:${H}px} math{font-size:32px;margin:0}</style></head><body>"
  for n in "${!names[@]}"; do
    input=(--keys "${scripts[$n]}")
    [ "${scripts[$n]#tex:}" = "${scripts[$n]}" ] || input=(--latex "${scripts[$n]#tex:}")
    if ! "$bin" "${input[@]}" --mathml "$n.xml" 2>"$n.err"; then
      problem "${names[$n]}: vurk2-batch failed: $(cat "$n.err")"; continue
    fi
    x=$((G + (n % C) * (W + G))) y=$((G + (n / C) * (H + G)))
    printf '<div class="b" style="left:%dpx;top:%dpx">' $x $y
    sed 1d "$n.xml"
    echo '</div>'
  done
  echo '</body></html>'
} >page.html
rows=$(((${#names[@]} + C - 1) / C))
PW=$((G + C * (W + G))) PH=$((G + rows * (H + G)))
profile=$(mktemp -d "$work/profile.XXXXXX")
timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" --screenshot="$work/shot.png" \
  --window-size=$PW,$PH "file://$work/page.html" >chromium.log 2>&1
[ -s shot.png ] || { echo "FAIL: chromium wrote no screenshot"; tail -5 chromium.log; exit 1; }
[ -n "${VURK2_MATHML_SHOT:-}" ] && cp shot.png "$VURK2_MATHML_SHOT"

# The box of case n as a picture of its own.
crop() { convert shot.png -crop ${W}x${H}+$((G + ($1 % C) * (W + G)))+$((G + ($1 / C) * (H + G))) +repage "$2"; }
# Width, height and offsets of the ink of a picture (1x1 when blank).
ink() { convert "$1" -fuzz 10% -trim -format '%w %h %X %Y' info: 2>/dev/null; }
declare -A iw ih ix iy
for n in "${!names[@]}"; do
  crop $n "$n.png"
  read -r w h ox oy <<<"$(ink "$n.png")"
  iw[${names[$n]}]=$w ih[${names[$n]}]=$h ix[${names[$n]}]=${ox#+} iy[${names[$n]}]=${oy#+}
  [ "$w" -gt 1 ] || problem "${names[$n]}: nothing drawn"
done

# The bracket: the ink of the box's first 12 ink columns, against the fraction's height.
bracket_height() {  # case index
  local x=${ix[${names[$1]}]}
  convert "$1.png" -crop 12x${H}+$x+0 +repage -fuzz 10% -trim -format '%h' info:
}
for n in "${!names[@]}"; do
  case ${names[$n]} in
    plain) hp=$(bracket_height $n) ;;
    fence) hf=$(bracket_height $n) ;;
    dbar) hd=$(bracket_height $n) ;;
    floor) hl=$(bracket_height $n) ;;
  esac
done
hfr=${ih[fraction]}
echo "fraction ${hfr} px high, plain bracket ${hp:-?}, fence ${hf:-?}"
[ -n "${hp:-}" ] && [ $((10 * hp)) -lt $((7 * hfr)) ] || problem "a plain bracket grew to ${hp:-?} px beside a fraction of $hfr px"
[ -n "${hf:-}" ] && [ $((10 * hf)) -ge $((9 * hfr)) ] || problem "a bracket structure's fence is ${hf:-?} px beside a fraction of $hfr px"
echo "double bar ${hd:-?} px, floor ${hl:-?} px"
for h in "${hd:-0}" "${hl:-0}"; do
  [ $((10 * h)) -ge $((9 * hfr)) ] || problem "a double bar or floor fence is $h px beside a fraction of $hfr px"
done

# The matrix: the left edges of the ink of its two rows.
for n in "${!names[@]}"; do
  [ "${names[$n]}" = matrix ] || continue
  y=${iy[matrix]} h=${ih[matrix]}
  read -r _ _ x1 _ <<<"$(convert "$n.png" -crop ${W}x$((h / 2))+0+$y +repage -fuzz 10% -trim -format '%w %h %X %Y' info:)"
  read -r _ _ x2 _ <<<"$(convert "$n.png" -crop ${W}x$((h / 2))+0+$((y + h / 2)) +repage -fuzz 10% -trim -format '%w %h %X %Y' info:)"
  x1=${x1#+} x2=${x2#+}
  echo "matrix rows start at $x1 and $x2"
  [ $((x1 - x2)) -le 3 ] && [ $((x2 - x1)) -le 3 ] || problem "matrix cells not left-aligned: rows start at $x1 and $x2"
done

# Text keeps its blank.
echo "text 'if x' ${iw[text]} px wide, 'ifx' ${iw[notext]}"
[ "${iw[text]}" -ge $((iw[notext] + 4)) ] || problem "the blank of a text run is lost (${iw[text]} vs ${iw[notext]} px)"

# Accents: their formula's ink is taller than the x alone.
for a in 1 2 3 4 7 8 9 10 11 12 13 14 15; do
  [ "${ih[acc$a]}" -ge $((ih[plainx] + 2)) ] || problem "accent $a: no ink beside the x (${ih[acc$a]} vs ${ih[plainx]} px)"
done
[ $fail = 0 ] && echo "brackets, matrix columns, text and accents as drawn in the browser"
exit $fail
