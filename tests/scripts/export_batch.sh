#!/bin/bash
# The batch converter's exports read by the real tools: every structure and
# every palette sign as EPS (Ghostscript renders it, no Courier stand-in), as
# LaTeX (valid UTF-8; latex compiles all fragments in an article with
# amsmath and amssymb) and as BMP (ImageMagick identify reads the size the layout at 300
# dpi gives, or a little more where ink needs a margin); an output that cannot be written fails with one line and
# leaves no file.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
W="$VURK2_BUILD_DIR/test-scratch/export_batch"
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$W" && mkdir -p "$W" || fail "scratch directory"
for tool in gs latex identify iconv; do command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"; done

pal() { local s=""; for ((i = 0; i < $2; i++)); do s+="<pal $1 $i>"; done; printf '%s' "$s"; }
declare -A keys=(
  [example]='x<F3>2<Right>+<F5>1<Right>2'
  [scripts]='a<F2>i<Right><F3>2<Right>b<F3>n<Right><F2>k'
  [roots]='<F4>x<Right>+<root>3<Right>y'
  [fractions]='<F6>a<Right>b<Right>=<F5><F5>1<Right>2<Right>3'
  [integral]='<int>b<Right>a<Right>x<Right>dx'
  [sums]='<sum>n<Right>k=1<Right>k<Right><prod>n<Right>k<Right>k'
  [lim]='<lim>x<pal 4 2>0<Right>f(x)'
  [brackets]='<paren (>x<Right><paren [>y<Right><paren {>z<Right><sparen (>a<Right><sparen {>b'
  [accents]='<acc 1>AB<Right><acc 2>xy<Right><acc 3>uv<Right><acc 4>st<Right><iacc 5>a<iacc 6>o'
  [matrix]='<matrix 2 3>a<Right>b<Right>c<Right>d<Right>e<Right>f'
  [fonts]='<font 1>B<font 2>I<font 3>X<font 0><size 1>n<size 2>s<size 3>t'
  [greek]="$(pal 1 24)$(pal 2 24)"
  [specials]="$(pal 3 27)"
  [arrows]="$(pal 4 21)"
  [latin1]='<0xE9><0xFC><0xDF><0xB1><0xD7>'
  # only empty structures: no ink, and the formula's box has no height
  [empty_sup]='<F3>'
  [empty_scripts]='<F3><Right><F2>'
)


doc="$W/all.tex"
printf '\\documentclass{article}\n\\usepackage{amsmath,amssymb}\n\\begin{document}\n' >"$doc"
for id in "${!keys[@]}"; do
  k="${keys[$id]}"
  "$B" --keys "$k" --eps "$W/$id.eps" --tex "$W/$id.tex" --bmp "$W/$id.bmp" --bmp-res 300 ||
    fail "$id: batch exit status $?"
  for ext in eps tex bmp; do [ -s "$W/$id.$ext" ] || fail "$id: no $ext file"; done
  [ -z "$(ls "$W" | grep -v '\.\(eps\|tex\|bmp\|png\|pbm\)$' | grep -v '^all\.tex$')" ] || fail "$id: stray files: $(ls "$W")"

  # EPS: Ghostscript renders it without error and without Courier.
  out=$(gs -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pbmraw -r288 -sOutputFile="$W/$id.pbm" "$W/$id.eps" 2>&1) ||
    fail "$id: gs failed: $out"
  grep -qi courier <<<"$out" && fail "$id: a glyph came from Courier: $out"
  grep -q 'Error' <<<"$out" && fail "$id: gs reported an error: $out"
  [ "$(head -c 1 "$W/$id.eps" | od -An -c | tr -d ' ')" = "%" ] || fail "$id: EPS does not start with %!"
  read -r x0 y0 x1 y1 < <(grep -a -m1 '^%%BoundingBox:' "$W/$id.eps" | cut -d' ' -f2-)
  [ -n "${y1:-}" ] && ((x1 > x0 && y1 > y0)) || fail "$id: bounding box without area: $x0 $y0 $x1 $y1"
  grep -q $'\r' "$W/$id.eps" && fail "$id: carriage return in EPS"

  # LaTeX: valid UTF-8, collected into one document.
  iconv -f UTF-8 -t UTF-8 "$W/$id.tex" >/dev/null 2>&1 || fail "$id: LaTeX file is not valid UTF-8"
  grep -v '^%' "$W/$id.tex" >>"$doc"

  # BMP: identify reads the size of the layout at 300 dpi, grown where ink
  # lies outside it or would reach its edge (by less than a size height).
  size=$("$B" --keys "$k" --resolution 300 --dump - | grep -o '"formelSize":{"cx":[0-9]*,"cy":[0-9]*}' |
    sed 's/.*"cx":\([0-9]*\),"cy":\([0-9]*\).*/\1 \2/')
  read -r cx cy <<<"$size"
  ww=$(((cx | 7) + 1)) wh=$((cy + 12))
  got=$(identify -format '%w %h' "$W/$id.bmp" 2>&1) || fail "$id: identify: $got"
  read -r gw gh <<<"$got"
  [ "$gw" -ge $ww ] && [ "$gw" -le $((ww + 96)) ] && [ "$gh" -ge $wh ] && [ "$gh" -le $((wh + 96)) ] ||
    fail "$id: BMP is $got, layout gives $ww $wh"
done
printf '\\end{document}\n' >>"$doc"
(cd "$W" && latex -interaction=nonstopmode -halt-on-error all.tex >latex.out 2>&1) ||
  fail "latex: $(grep -A3 '^!' "$W/all.log" | head -8)"

# An output that cannot be written: non-zero, the box with the file and the
# reason, one line of the converter's own, no file.
err=$("$B" --keys 'x' --eps "$W/missing/x.eps" 2>&1 >/dev/null) && fail "missing directory accepted"
[ "$(wc -l <<<"$err")" -le 3 ] || fail "error is not short: $err"
grep -qF "$W/missing/x.eps: No such file or directory" <<<"$err" || fail "error has no reason: $err"
grep -q 'was not written' <<<"$err" || fail "error text: $err"
[ -e "$W/missing/x.eps" ] && fail "file written"

# cairo is opened only for PNG, SVG and PDF: a library of that name without
# cairo's functions fails those outputs with the reason and leaves BMP, EPS
# and LaTeX as they are.
command -v cc >/dev/null || fail "cc is not installed"
mkdir -p "$W/nocairo"
echo 'int not_cairo;' >"$W/nocairo/c.c"
cc -shared -fPIC -o "$W/nocairo/libcairo.so.2" "$W/nocairo/c.c" || fail "cannot build the stand-in library"
"$B" --keys 'x+1' --bmp "$W/real.bmp" --eps "$W/real.eps" --tex "$W/real.tex" || fail "outputs with cairo"
for kind in png svg pdf; do
  err=$(LD_LIBRARY_PATH="$W/nocairo" "$B" --keys 'x+1' --$kind "$W/no.$kind" 2>&1 >/dev/null) &&
    fail "--$kind without cairo accepted"
  grep -q 'The cairo library is missing: libcairo.so.2 has no cairo_' <<<"$err" || fail "--$kind without cairo: $err"
  [ -e "$W/no.$kind" ] && fail "--$kind without cairo wrote a file"
done
LD_LIBRARY_PATH="$W/nocairo" "$B" --keys 'x+1' --bmp "$W/no.bmp" --eps "$W/no.eps" --tex "$W/no.tex" ||
  fail "BMP, EPS and LaTeX without cairo"
for kind in bmp tex; do cmp -s "$W/real.$kind" "$W/no.$kind" || fail "$kind differs without cairo"; done
[ "$(grep -v '^%%Title' "$W/real.eps")" = "$(grep -v '^%%Title' "$W/no.eps")" ] || fail "EPS differs without cairo"
echo "ok"
