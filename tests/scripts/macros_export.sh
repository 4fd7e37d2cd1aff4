#!/usr/bin/env bash
# Every built-in macro leaves the program through the exports in a form the
# real tools accept: its LaTeX fragment compiles in a minimal article with
# amsmath and amssymb, and its EPS renders in Ghostscript without an error. The same for
# one macro's markup replayed through --markup, which must give the same files.
set -uo pipefail
build=${VURK2_BUILD_DIR:?}
bin="$build/shell/vurk2-batch"
work=$(mktemp -d "${TMPDIR:-/tmp}/vurk2-macros-export.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail=0
problem() { echo "FAIL: $*"; fail=1; }

check_eps() {  # file
  local out
  if ! out=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$1" 2>&1); then
    problem "$1: Ghostscript failed"; echo "$out" | head -20; return
  fi
  if grep -qi 'error' <<<"$out"; then problem "$1: Ghostscript reported"; echo "$out" | head -20; fi
}

check_tex() {  # fragment
  local doc=${1%.tex}-doc
  printf '%s\n' '\documentclass{article}' '\usepackage{amsmath,amssymb}' '\begin{document}' \
    "\\input{$1}" '\end{document}' >"$doc.tex"
  if ! latex -interaction=nonstopmode -halt-on-error "$doc.tex" >/dev/null 2>&1; then
    problem "$1: LaTeX failed"; grep -A5 '^!' "$doc.log" | head -20
  elif [ ! -s "$doc.dvi" ]; then
    problem "$1: LaTeX wrote no page"
  fi
}

for n in $(seq 0 17); do
  if ! "$bin" --keys "<macro $n>" --eps "m$n.eps" --tex "m$n.tex"; then
    problem "macro $n: vurk2-batch failed"; continue
  fi
  check_eps "m$n.eps"
  check_tex "m$n.tex"
done

# The markup of "Speed of light" given on the command line builds the same formula.
markup='c = \f{1}{\r{}{\ge_{0}m_{0}}}'
if "$bin" --markup "$markup" --tex markup.tex --dump markup.json && "$bin" --keys '<macro 17>' --dump m17.json; then
  cmp -s markup.json m17.json || problem "--markup and <macro 17> differ"
  check_tex markup.tex
else
  problem "--markup: vurk2-batch failed"
fi

[ $fail = 0 ] && echo "all 18 macros export cleanly"
exit $fail
