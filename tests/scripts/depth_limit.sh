#!/bin/bash
# The nesting limit through the batch converter, on a 1 MiB stack: formulas
# exactly at the limit (100 levels of each structure) export to EPS, BMP,
# LaTeX and the dump, with Ghostscript rendering the EPS, latex compiling the
# fragment and ImageMagick reading the BMP; 1,000 levels of fractions,
# brackets and roots, typed or as markup, are refused with one clear line and
# no output. Run in the sanitizer build too, where frames are larger.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
W="$VURK2_BUILD_DIR/test-scratch/depth_limit"
fail() { echo "FAIL: $*"; exit 1; }
for tool in gs latex identify; do command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"; done
rm -rf "$W" && mkdir -p "$W" || fail "scratch directory"
ulimit -s 1024 || fail "cannot lower the stack limit"

rep() { local s=""; for ((i = 0; i < $2; i++)); do s+="$1"; done; printf '%s' "$s"; }

# At the limit: each id's keys nest exactly 100 levels.
declare -A at=(
  [fractions]="$(rep '<F5>' 100)x"
  [brackets]="$(rep '<F7>' 100)x"
  [roots]="$(rep '<F4>3<Right>' 100)x"  # through the radicand
  [integrals]="$(rep '<int>' 100)x"
  [scripts]="$(rep 'a<F3>' 100)x"
  [matrices]="$(rep '<matrix 2 2>' 100)x"
  [mixed]="$(rep '<F5><paren [><sum>a<F3>' 25)x"
)
for id in "${!at[@]}"; do
  o="$W/$id"
  "$B" --keys "${at[$id]}" --dump "$o.json" --eps "$o.eps" --tex "$o.tex" --bmp "$o.bmp" --bmp-res 100 2>"$o.err" ||
    fail "$id at the limit: status $?: $(head -c 400 "$o.err")"
  [ ! -s "$o.err" ] || fail "$id at the limit: $(head -c 400 "$o.err")"
  grep -q '"beeps":0,' "$o.json" || fail "$id at the limit: a builder beeped"
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngmono -r30 -sOutputFile="$o.png" "$o.eps" >"$o.gs" 2>&1 ||
    fail "$id: gs: $(head -c 400 "$o.gs")"
  identify "$o.bmp" >/dev/null 2>&1 || fail "$id: identify cannot read the BMP"
  # LaTeX's own limits: a root with an index (\sqrt[..]{..}) typesets its
  # radicand four times, so nested ones cost 4^depth, and an array opens five
  # of the 255 groups TeX allows (about 50 levels); these two are checked to
  # 100 levels in the other formats only.
  [ "$id" = roots ] || [ "$id" = matrices ] && continue
  {
    printf '\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\begin{document}\n'
    cat "$o.tex"
    printf '\\end{document}\n'
  } >"$o-doc.tex"
  (cd "$W" && latex -interaction=nonstopmode -halt-on-error "$id-doc.tex" >/dev/null 2>&1) ||
    fail "$id: latex: $(grep -A3 '^!' "$W/$id-doc.log" | head -6)"
done

# Past the limit: 1,000 levels attempted, refused before any output exists.
refused() { # ID WANT-STDERR ARGS...
  local id=$1 want=$2
  shift 2
  "$B" "$@" --dump "$W/r.json" --eps "$W/r.eps" --tex "$W/r.tex" 2>"$W/r.err"
  local st=$?
  [ "$st" = 1 ] || fail "$id past the limit: status $st: $(head -c 400 "$W/r.err")"
  [ "$(cat "$W/r.err")" = "$want" ] || fail "$id past the limit: stderr '$(head -c 400 "$W/r.err")'"
  [ ! -e "$W/r.json" ] && [ ! -e "$W/r.eps" ] && [ ! -e "$W/r.tex" ] || fail "$id past the limit: output written"
}
keys_refused="vurk2-batch: nesting deeper than 100 levels refused (900 times); nothing written"
refused fractions "$keys_refused" --keys "$(rep '<F5>' 1000)x"
refused brackets "$keys_refused" --keys "$(rep '<F7>' 1000)x"
refused roots "$keys_refused" --keys "$(rep '<F4>' 1000)x"
markup_refused="Macro Error: The markup nests structures more than 100 levels deep; the replay stopped at that level.
vurk2-batch: nesting deeper than 100 levels refused (1 time); nothing written"
refused markup-fractions "$markup_refused" --markup "$(rep '\f{' 1000)x"
refused markup-roots "$markup_refused" --markup "$(rep '\r{}{' 1000)x"
refused markup-scripts "$markup_refused" --markup "$(rep '^' 13000)"
echo ok
