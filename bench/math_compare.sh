#!/bin/bash
# Whole-process speed of the Math style, side by side:
#
#   bench/math_compare.sh [BUILD_DIR] [RUNS]      (defaults: build, 5)
#
#  a. one formula to a 300-dpi PNG by vurk2-batch --style math against the
#     same with the classic style (target: at most 1.5 times);
#  b. a --list of 1,000 LaTeX formulas to SVG files in Math style, into an
#     empty directory made before each run (as compare.sh's case c), against
#     MathJax's tex2svg on the same formulas in a warm node process (after
#     a warm-up; SVG strings only, no files; target: at most 1/20 of it).
#
# Every run is pinned to one core (taskset -c 2); ours and the peer's
# interleaved; the table gives medians and the ratio against the target.
# Exits non-zero only when something could not be run, never for a missed
# target. MathJax (npm mathjax-full) is installed at run time into
# bench/node/ (not committed).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)" || exit 2
runs="${2:-5}"
batch="$build/shell/vurk2-batch"
for tool in node npm taskset; do
  command -v "$tool" >/dev/null || { echo "math_compare.sh: $tool is not installed" >&2; exit 2; }
done
[ -x "$batch" ] || { echo "math_compare.sh: $batch is not built" >&2; exit 2; }
scratch="$(mktemp -d)" || exit 2
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2
die() { echo "math_compare.sh: $*" >&2; exit 2; }
pin() { taskset -c 2 "$@"; }
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

formula='x=\frac{-b\pm\sqrt{b^2-4ac}}{2a}'
for ((r = 0; r < runs; r++)); do
  for style in math classic; do
    t0=$(now)
    pin "$batch" --latex "$formula" --style "$style" --png f.png || die "vurk2-batch --style $style failed"
    t1=$(now)
    echo "($t1 - $t0) * 1000" | bc -l >>"a_$style"
  done
done

# 1,000 formulas: the corpus's shapes with their numbers varied.
for ((k = 1; k <= 1000; k++)); do
  case $((k % 5)) in
    0) echo "x_{$k}=\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}" ;;
    1) echo "\\sum_{i=1}^{$k}{i^{2}}=\\frac{n(n+1)(2n+1)}{6}" ;;
    2) echo "\\int_{0}^{$k}{x^{2}dx}+\\sqrt[3]{y}" ;;
    3) echo "\\left(\\frac{a_{$k}}{b}\\right)^{2}+\\alpha\\beta" ;;
    4) echo "\\lim_{x\\to 0}{\\frac{\\sin x}{x}}=$k" ;;
  esac
done >list.tex
if [ ! -f "$here/node/node_modules/mathjax-full/package.json" ]; then
  mkdir -p "$here/node"
  (cd "$here/node" && npm install --silent --no-audit --no-fund mathjax-full >/dev/null 2>&1) ||
    die "npm install mathjax-full failed"
fi
cat >mj.js <<'JS'
// tex2svg of every line of a file, after a warm-up round; prints the ms of the timed round.
const fs = require('fs');
const root = process.argv[2];
const {mathjax} = require(root + '/js/mathjax.js');
const {TeX} = require(root + '/js/input/tex.js');
const {AllPackages} = require(root + '/js/input/tex/AllPackages.js');
const {SVG} = require(root + '/js/output/svg.js');
const {liteAdaptor} = require(root + '/js/adaptors/liteAdaptor.js');
const {RegisterHTMLHandler} = require(root + '/js/handlers/html.js');
const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const doc = mathjax.document('', {InputJax: new TeX({packages: AllPackages}), OutputJax: new SVG({fontCache: 'local'})});
const lines = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter(s => s);
let bytes = 0;
const round = () => { for (const l of lines) bytes += adaptor.outerHTML(doc.convert(l, {display: true})).length; };
round();
const t0 = process.hrtime.bigint();
round();
console.log(Number(process.hrtime.bigint() - t0) / 1e6);
JS
for ((r = 0; r < runs; r++)); do
  rm -rf svg && mkdir svg
  t0=$(now)
  pin "$batch" --list list.tex --list-kind latex --style math --svg svg/f%04d.svg || die "the --list run failed"
  t1=$(now)
  echo "($t1 - $t0) * 1000" | bc -l >>b_ours
  pin node mj.js "$here/node/node_modules/mathjax-full" list.tex >>b_mj || die "node mathjax failed"
done
[ "$(ls svg | wc -l)" = 1000 ] || die "the --list run wrote $(ls svg | wc -l) SVG files"

printf '%-58s %10s %10s %8s %8s\n' case ours_ms peer_ms ratio target
row() { printf '%-58s %10.1f %10.1f %8.3f %8s\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)" "$4"; }
row "a. one formula to PNG, Math style vs classic (whole process)" "$(median <a_math)" "$(median <a_classic)" 1.5
row "b. 1,000 LaTeX formulas to SVG (--list) vs MathJax tex2svg" "$(median <b_ours)" "$(median <b_mj)" 0.05
