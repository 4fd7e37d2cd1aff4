#!/usr/bin/env bash
# The LaTeX of what math mode would lose compiles to what our picture shows,
# read in latex + dvipng's picture: a fraction without its bar and a
# binomial have no horizontal rule (a fraction with its bar has one), a text
# run keeps its blank ("if x" is wider than "ifx"), blanks between signs
# widen the formula, and fences of fixed size grow as LaTeX's do.
set -uo pipefail
bin="${VURK2_BUILD_DIR:?}/shell/vurk2-batch"
for tool in latex dvipng python3 convert; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vurk2-classic-latex.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# name, key script, text the LaTeX must hold
cases=(
  "bar|<F5>a<Right>b<Right>|\\frac{"
  "nobar|<F6>a<Right>b<Right>|\\genfrac{}{}{0pt}{}{"
  "binom|<paren (><F6>n<Right>k<Right>|\\binom{"
  "text|if x|\\text{if x}"
  "notext|ifx|"
  "blanks|1 + 2|1\\ +\\ 2"
  "noblanks|1+2|"
)
declare -A width longest
for c in "${cases[@]}"; do
  IFS='|' read -r name keys want <<<"$c"
  "$bin" --keys "$keys" --tex "$name.tex" 2>err.txt || { problem "$name: vurk2-batch: $(cat err.txt)"; continue; }
  [ -z "$want" ] || grep -qF "$want" "$name.tex" || problem "$name: the LaTeX lacks $want: $(grep -v '^%' "$name.tex")"
  { printf '\\documentclass{article}\\usepackage{amsmath,amssymb}\\pagestyle{empty}\\begin{document}\n'
    grep -v '^%' "$name.tex"
    printf '\\end{document}\n'; } >"$name-doc.tex"
  latex -interaction=nonstopmode -halt-on-error "$name-doc.tex" >"$name.log" 2>&1 ||
    { problem "$name: latex failed: $(grep -A2 '^!' "$name-doc.log" | head -3)"; continue; }
  dvipng -q -D 300 -T tight -o "$name.png" "$name-doc.dvi" >/dev/null 2>&1 || { problem "$name: dvipng failed"; continue; }
  # The picture's width and its longest horizontal run of ink.
  read -r w l <<<"$(convert "$name.png" -colorspace gray -depth 8 -compress none pgm:- | python3 -c '
import sys
t = sys.stdin.read().split(); w, h = int(t[1]), int(t[2]); px = [int(v) < 128 for v in t[4:]]
best = 0
for y in range(h):
    run = 0
    for x in range(w):
        run = run + 1 if px[y * w + x] else 0
        best = max(best, run)
print(w, best)')"
  width[$name]=$w longest[$name]=$l
  echo "$name: ${w} px wide, longest ink run $l px"
done
# A rule as wide as most of the fraction, in the barred one only.
[ "${longest[bar]:-0}" -ge $((width[bar] * 6 / 10)) ] || problem "the fraction with its bar shows no bar"
for n in nobar binom; do
  [ "${longest[$n]:-999}" -lt $((width[$n] * 4 / 10)) ] || problem "$n: LaTeX draws a bar (${longest[$n]} of ${width[$n]} px)"
done
[ "${width[text]:-0}" -ge $((width[notext] + 10)) ] || problem "the text run's blank is lost (${width[text]} vs ${width[notext]} px)"
[ "${width[blanks]:-0}" -ge $((width[noblanks] + 10)) ] || problem "the blanks are lost (${width[blanks]} vs ${width[noblanks]} px)"

# Fences of fixed size: ( \big( \Big( \bigg( \Bigg( in our Classic and Math
# pictures grow as in LaTeX's picture of the LaTeX we write: each one's ink
# height over the plain parenthesis' within 12 % of LaTeX's ratio.
"$bin" --latex '(\big(\Big(\bigg(\Bigg(' --tex big.tex --png big.png --png-res 300 --png-background white \
  2>err.txt || problem "fences: vurk2-batch: $(cat err.txt)"
"$bin" --latex '(\big(\Big(\bigg(\Bigg(' --style math --png bigmath.png --png-res 300 --png-background white \
  2>err.txt || problem "fences in the Math style: vurk2-batch: $(cat err.txt)"
{ printf '\\documentclass{article}\\usepackage{amsmath,amssymb}\\pagestyle{empty}\\begin{document}\n'
  grep -v '^%' big.tex
  printf '\\end{document}\n'; } >big-doc.tex
if latex -interaction=nonstopmode -halt-on-error big-doc.tex >big.log 2>&1 &&
  dvipng -q -D 300 -T tight -o big-latex.png big-doc.dvi >/dev/null 2>&1; then
  ratios() {  # the ink heights of a picture's column runs over the first one's
    convert "$1" -background white -flatten -colorspace gray -depth 8 -compress none pgm:- | python3 -c '
import sys
t = sys.stdin.read().split(); w, h = int(t[1]), int(t[2]); px = [int(v) < 128 for v in t[4:]]
cols = [any(px[y * w + x] for y in range(h)) for x in range(w)]
runs, x = [], 0
while x < w:
    if cols[x]:
        s = x
        while x < w and cols[x]: x += 1
        runs.append((s, x))
    else:
        x += 1
hs = []
for a, b in runs:
    ys = [y for y in range(h) if any(px[y * w + x] for x in range(a, b))]
    hs.append(ys[-1] - ys[0] + 1)
print(" ".join("%.3f" % (v / hs[0]) for v in hs[1:]))'
  }
  want=$(ratios big-latex.png)
  echo "fence heights over the plain one: LaTeX $want"
  for pic in big.png bigmath.png; do
    got=$(ratios $pic)
    echo "  $pic $got"
    python3 - "$want" "$got" <<'PY' || problem "$pic: fences of fixed size $got, LaTeX's $want"
import sys
w, g = [list(map(float, a.split())) for a in sys.argv[1:3]]
sys.exit(0 if len(w) == 4 and len(g) == 4 and all(abs(b / a - 1) <= 0.12 for a, b in zip(w, g)) else 1)
PY
  done
else
  problem "fences: latex or dvipng failed on $(grep -v '^%' big.tex)"
fi
[ $fail = 0 ] && echo "bar-less fractions, binomials, text runs, blanks and fixed fences come out of LaTeX as drawn"
exit $fail
