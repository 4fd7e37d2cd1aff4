#!/usr/bin/env bash
# The LaTeX of what math mode would lose compiles to what our picture shows,
# read in latex + dvipng's picture: a fraction without its bar and a
# binomial have no horizontal rule (a fraction with its bar has one), a text
# run keeps its blank ("if x" is wider than "ifx"), and blanks between signs
# widen the formula.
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
[ $fail = 0 ] && echo "bar-less fractions, binomials, text runs and blanks come out of LaTeX as drawn"
exit $fail
