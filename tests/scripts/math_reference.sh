#!/bin/bash
# The Math style against the reference: every formula of tests/math/corpus.tex
# set by LuaLaTeX (unicode-math, Latin Modern Math, 10 pt, display style,
# pdftoppm at 300 dpi) and by vurk2-batch --style math --point-size 10 at 300
# dpi. tests/math/inkmatch.py measures the share of each picture's ink within
# 2 pixels of the other's and the ink boxes' sides. Fails when the median
# agreement (the smaller of the two shares) is below MEDIAN_MIN, a formula's
# below EACH_MIN, or an ink box differs by more than BOX_TOL in width or height.
# The table, the figures and a contact sheet (ours above LuaLaTeX's, per
# formula) are left in build/test-scratch/math_reference/.
set -u
MEDIAN_MIN=0.90
EACH_MIN=0.75
BOX_TOL=0.03
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
S="$VURK2_SOURCE_DIR/tests/math"
W="$VURK2_BUILD_DIR/test-scratch/math_reference"
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$W" && mkdir -p "$W" || fail "scratch directory"
for tool in lualatex pdftoppm convert montage python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --test)"
done
kpsewhich unicode-math.sty >/dev/null || fail "unicode-math is missing (texlive-latex-extra)"

n=0
while IFS= read -r f; do
  [[ -z $f ]] && continue
  n=$((n + 1))
  printf '%s\n' "$f" >"$W/f$n.txt"
  printf '%s\n' '\documentclass[10pt]{article}\usepackage{amsmath}\usepackage{unicode-math}' \
    '\setmathfont{Latin Modern Math}\pagestyle{empty}\begin{document}' "\$\\displaystyle $f\$" '\end{document}' \
    >"$W/r$n.tex"
  "$B" --latex "$f" --style math --point-size 10 --png-res 300 --png-background white --png "$W/o$n.png" \
    >"$W/o$n.log" 2>&1 || fail "vurk2-batch on formula $n ($f): $(cat "$W/o$n.log")"
  [[ -s $W/o$n.png ]] || fail "vurk2-batch wrote no picture for formula $n"
done <"$S/corpus.tex"
((n > 0)) || fail "empty corpus"

# LuaLaTeX's pictures, several at a time.
ref() {
  cd "$1" && lualatex -interaction=nonstopmode -halt-on-error "r$2.tex" >/dev/null 2>&1 &&
    pdftoppm -r 300 -png -singlefile "r$2.pdf" "r$2"
}
export -f ref
seq 1 "$n" | xargs -P 8 -I{} bash -c 'ref "$0" {} || echo "lualatex failed on formula {}"' "$W" >"$W/ref.log"
[[ -s $W/ref.log ]] && fail "$(cat "$W/ref.log")"

: >"$W/table.txt"
for ((i = 1; i <= n; i++)); do
  [[ -s $W/r$i.png ]] || fail "no reference picture for formula $i"
  line=$(python3 "$S/inkmatch.py" "$W/o$i.png" "$W/r$i.png") || fail "inkmatch on formula $i"
  read -r _ ours theirs wr hr <<<"$line"
  printf '%2d %s %s %s %s %s\n' "$i" "$ours" "$theirs" "$wr" "$hr" "$(cat "$W/f$i.txt")" >>"$W/table.txt"
done
echo "formula  ours-near  ref-near  width  height"
cat "$W/table.txt"

# Contact sheet: each formula ours (top) over LuaLaTeX's, trimmed.
for ((i = 1; i <= n; i++)); do
  convert "$W/o$i.png" -trim +repage "$W/r$i.png" -trim +repage -background white -gravity west -splice 0x12 \
    -append -bordercolor white -border 8 "$W/pair$i.png"
done
montage $(for ((i = 1; i <= n; i++)); do echo "$W/pair$i.png"; done) -tile 4x -geometry +4+4 "$W/sheet.png" ||
  fail "contact sheet"

awk -v each="$EACH_MIN" -v tol="$BOX_TOL" '
  { a = ($2 < $3) ? $2 : $3
    if (a < each) { printf "formula %d agrees %.3f (below %.2f)\n", $1, a, each; bad = 1 }
    if ($4 < 1 - tol || $4 > 1 + tol || $5 < 1 - tol || $5 > 1 + tol) {
      printf "formula %d ink box off: width %.3f height %.3f\n", $1, $4, $5; bad = 1 } }
  END { exit bad }' "$W/table.txt"
bad=$?
median=$(awk '{ print ($2 < $3) ? $2 : $3 }' "$W/table.txt" | sort -g |
  awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "median agreement $median over $n formulas"
awk -v m="$median" -v min="$MEDIAN_MIN" 'BEGIN { exit !(m < min) }' && { echo "median below $MEDIAN_MIN"; bad=1; }
((bad == 0)) || fail "agreement with LuaLaTeX below the thresholds"
echo "PASS"
