#!/bin/bash
# Whole-process speed of Vurk/2 against its peers, measured side by side:
#
#   bench/compare.sh [BUILD_DIR] [RUNS]      (defaults: build, 5)
#
#  a. vurk2-batch --keys '<macro 17>' --bmp f.bmp --bmp-res 300 (and --eps)
#     against latex + dvipng -D 300 of the same formula (from our --tex);
#  b. a 2,000-term subscripted sum x<F2>1<Right>+x<F2>2<Right>+... replayed
#     with --dump to a file, against KaTeX's renderToString of
#     x_{1}+...+x_{2000} in node, in-process after a warm-up;
#  c. 1,000 small formulas to 300-dpi BMP (and PNG) in one --list run,
#     against latex on one document holding the same formulas a page each
#     plus dvipng -D 300 of all its pages (a build without --list runs 100
#     single processes and scales their sum by 10, marked "x10"); then the
#     PNG run and the peer again, both pinned to one core of the CPU set
#     (taskset), so that neither gains from the other cores;
#  d. the editor on Xvfb: from the start-up notice's unmap to the map of the
#     equation window, as seen by an X client watching the root window
#     (bench/mapwatch.c), and from the process start to that map.
#
# CASES (default abcd) picks the cases to run, e.g. CASES=c; PIN_CORE picks
# the core of the pinned runs (default: the first of the CPU set).
#
# Each case runs RUNS times, ours and the peer's interleaved; the table shows
# medians and the ratio against the target of the speed issue. Exits non-zero
# only when something could not be run, never for a missed target: it
# compares, it does not test.
#
# KaTeX comes from the npm registry, installed at run time into bench/node/
# (not committed). mapwatch is built with cc and libX11.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)" || exit 2
runs="${2:-5}"
cases="${CASES:-abcd}"
batch="$build/shell/vurk2-batch"
app="$build/shell/vurk2"
for tool in latex dvipng node npm cc xvfb-run xdotool taskset; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is not installed" >&2; exit 2; }
done
[ -x "$batch" ] || { echo "compare.sh: $batch is not built" >&2; exit 2; }
scratch="$(mktemp -d)" || exit 2
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2

die() { echo "compare.sh: $*" >&2; exit 2; }
# Wall-clock milliseconds of a command, which must succeed.
ms() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || die "failed: $*"
  local t1=$EPOCHREALTIME
  echo "$t0 $t1" | awk '{printf "%.2f\n", ($2 - $1) * 1000}'
}
median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
rows=()
row() {  # name, ours ms, peer ms, target ratio (ours / peer) or "-"
  rows+=("$(awk -v n="$1" -v a="$2" -v b="$3" -v t="$4" 'BEGIN {
    r = (b > 0) ? a / b : 0
    met = (t == "-") ? "-" : (r <= t ? "met" : "missed")
    printf "| %s | %.1f ms | %.1f ms | %.3f | %s | %s |", n, a, b, r, t, met }')")
}

latexdoc() {  # the body lines on stdin into a document of pages
  printf '%s\n' '\documentclass{article}' '\usepackage{amsmath}' '\pagestyle{empty}' '\begin{document}'
  cat
  printf '%s\n' '\end{document}'
}
# ---- a. one formula to a 300-dpi picture --------------------------------
if [[ $cases == *a* ]]; then
"$batch" --keys '<macro 17>' --tex m17.tex >/dev/null || die "vurk2-batch --tex failed"
grep -v '^%' m17.tex | latexdoc >a.tex
peer_a() { latex -interaction=nonstopmode -halt-on-error a.tex && dvipng -q -D 300 -T tight -o a.png a.dvi; }
: >a_bmp; : >a_eps; : >a_peer
for ((i = 0; i < runs; ++i)); do
  ms "$batch" --keys '<macro 17>' --bmp f.bmp --bmp-res 300 >>a_bmp
  ms peer_a >>a_peer
  ms "$batch" --keys '<macro 17>' --eps f.eps >>a_eps
done
peer=$(median <a_peer)
row "a. macro 17 to 300-dpi BMP vs latex+dvipng" "$(median <a_bmp)" "$peer" 0.1
row "a. macro 17 to EPS vs latex+dvipng" "$(median <a_eps)" "$peer" 0.1
fi

# ---- b. the 2,000-term sum ----------------------------------------------
if [[ $cases == *b* ]]; then
keys=""
tex=""
for ((k = 1; k <= 2000; ++k)); do
  keys+="x<F2>$k<Right>"
  tex+="x_{$k}"
  if ((k < 2000)); then keys+="+"; tex+="+"; fi
done
printf '%s' "$tex" >sum.tex
if [ ! -f "$here/node/node_modules/katex/package.json" ]; then
  mkdir -p "$here/node"
  (cd "$here/node" && npm install --silent --no-audit --no-fund katex >/dev/null 2>&1) || die "npm install katex failed"
fi
cat >katex.js <<'JS'
// renderToString of the sum, in-process: a warm-up, then the median of R runs.
const katex = require(process.argv[2]);
const tex = require("fs").readFileSync(process.argv[3], "utf8");
const R = Number(process.argv[4]);
for (let i = 0; i < 5; ++i) katex.renderToString(tex);
const t = [];
for (let i = 0; i < R; ++i) {
  const t0 = process.hrtime.bigint();
  katex.renderToString(tex);
  t.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
t.sort((a, b) => a - b);
console.log((R % 2 ? t[(R - 1) / 2] : (t[R / 2 - 1] + t[R / 2]) / 2).toFixed(2));
JS
katex_ms=$(node katex.js "$here/node/node_modules/katex" sum.tex 21) || die "node katex failed"
: >b_ours
for ((i = 0; i < runs; ++i)); do
  rm -f sum.json  # a new file each run, as in c
  ms "$batch" --keys "$keys" --dump sum.json >>b_ours
done
row "b. 2,000-term sum --dump vs KaTeX renderToString" "$(median <b_ours)" "$katex_ms" 0.1
fi

# ---- c. 1,000 small formulas --------------------------------------------
if [[ $cases == *c* ]]; then
# Four shapes, numbered: x^{n}+y, \frac{n}{2}, a_{n}+b, \alpha n.
: >list.txt; : >c_body
for ((k = 1; k <= 1000; ++k)); do
  case $((k % 4)) in
    0) echo "x<F3>$k<Right>+y" >>list.txt; echo "\\[ x^{$k}+y \\]" >>c_body ;;
    1) echo "<F5>$k<Right>2" >>list.txt; echo "\\[ \\frac{$k}{2} \\]" >>c_body ;;
    2) echo "a<F2>$k<Right>+b" >>list.txt; echo "\\[ a_{$k}+b \\]" >>c_body ;;
    3) echo "<pal 1 0>$k" >>list.txt; echo "\\[ \\alpha $k \\]" >>c_body ;;
  esac
  [ $k -lt 1000 ] && echo '\newpage' >>c_body
done
latexdoc <c_body >c.tex
# Each run writes into an empty directory of its own (made and removed
# outside the timing): both sides make 1,000 new files, and neither pays for
# the file system's release of the files of the run before.
peer_c() { latex -interaction=nonstopmode -halt-on-error c.tex && dvipng -q -D 300 -T tight -o out/p%04d.png c.dvi; }
if "$batch" --help | grep -q -- '--list'; then
  ours_c() { "$batch" --list list.txt --bmp out/f%04d.bmp --bmp-res 300; }
  ours_c_png() { "$batch" --list list.txt --png out/f%04d.png --png-res 300; }
  c_name="c. 1,000 formulas, one --list run vs latex+dvipng"
else
  ours_c() {
    local n=0
    while IFS= read -r line && ((n++ < 100)); do
      "$batch" --keys "$line" --bmp out/f.bmp --bmp-res 300 || return 1
    done <list.txt
  }
  c_name="c. 1,000 formulas (100 single runs x10) vs latex+dvipng"
fi
: >c_ours; : >c_peer
png_c=$(declare -F ours_c_png >/dev/null && "$batch" --help | grep -q -- '--png ' && echo yes)
: >c_png
for ((i = 0; i < runs; ++i)); do
  rm -rf out && mkdir out
  ms ours_c >>c_ours
  if [ -n "$png_c" ]; then
    rm -rf out && mkdir out
    ms ours_c_png >>c_png
  fi
  rm -rf out && mkdir out
  ms peer_c >>c_peer
done
c_ours_ms=$(median <c_ours)
case $c_name in *x10*) c_ours_ms=$(awk -v v="$c_ours_ms" 'BEGIN {print v * 10}') ;; esac
row "$c_name" "$c_ours_ms" "$(median <c_peer)" 0.1
[ -n "$png_c" ] && row "c. the same to 300-dpi PNG" "$(median <c_png)" "$(median <c_peer)" 0.1
# Pinned: the first core of the CPU set, for both sides (the subshell is
# pinned and its children inherit the set).
if [ -n "$png_c" ]; then
  core=${PIN_CORE:-$(taskset -cp $$ | sed 's/.*: //; s/[,-].*//')}
  pinned() { (taskset -cp "$core" $BASHPID >/dev/null && "$@"); }
  : >c_png1; : >c_peer1
  for ((i = 0; i < runs; ++i)); do
    rm -rf out && mkdir out
    ms pinned ours_c_png >>c_png1
    rm -rf out && mkdir out
    ms pinned peer_c >>c_peer1
  done
  row "c. the same to 300-dpi PNG, both pinned to core $core" "$(median <c_png1)" "$(median <c_peer1)" 0.1
fi
fi

# ---- d. the editor's ready time -----------------------------------------
if [[ $cases != *d* ]]; then
  :
elif [ -x "$app" ]; then
  cc -O2 -o mapwatch "$here/mapwatch.c" -lX11 || die "cannot build mapwatch"
  cat >editor.sh <<'SH'
# One start of the editor under mapwatch: agree to the notice as soon as it
# maps, wait for the equation window, end the program; prints the events.
cd "$1" || exit 1
./mapwatch 20 env QT_QPA_PLATFORM=xcb "$2" >ev.txt 2>/dev/null &
w=$!
for _ in $(seq 500); do grep -q ' map .* Vurk/2$' ev.txt && break; sleep 0.01; done
id=$(awk '$2 == "map" && $4 == "Vurk/2" && NF == 4 {print $3; exit}' ev.txt)
[ -n "$id" ] || { kill $w; exit 1; }
xdotool windowfocus --sync "$id" key space
for _ in $(seq 500); do grep -q ' map .* Eq-Window$' ev.txt && break; sleep 0.01; done
sleep 0.1
for p in $(pgrep -P $w); do kill "$p"; done
wait $w
cat ev.txt
SH
  : >d_after; : >d_total
  for ((i = 0; i < runs; ++i)); do
    mkdir -p "ed$i" && cp mapwatch "ed$i/"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash editor.sh "$scratch/ed$i" "$app" >"ed$i.txt" 2>/dev/null ||
      die "the editor run under Xvfb failed"
    awk '$2 == "unmap" && $4 == "Vurk/2" && NF == 4 && !u {u = $1}
         $2 == "map" && $4 == "Eq-Window" && !m {m = $1}
         END {if (!u || !m) exit 1; printf "%.2f %.2f\n", m - u, m}' "ed$i.txt" >>d_times ||
      die "no start-up notice or equation window in run $i"
  done
  awk '{print $1}' d_times | median >d_after
  awk '{print $2}' d_times | median >d_total
  rows+=("$(awk -v a="$(cat d_after)" 'BEGIN {printf "| d. notice closed to equation window mapped | %.1f ms | 40 ms (target) | %.3f | 1 | %s |", a, a / 40, a <= 40 ? "met" : "missed"}')")
  rows+=("$(awk -v a="$(cat d_total)" 'BEGIN {printf "| d. process start to equation window mapped (notice agreed at once) | %.1f ms | - | - | - | - |", a}')")
else
  rows+=("| d. editor ready | not built | - | - | - | - |")
fi

echo "Medians of $runs runs ($(date -u +%Y-%m-%d), $(nproc) cores, build $build):"
echo
echo "| case | Vurk/2 | peer | ratio | target | |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
