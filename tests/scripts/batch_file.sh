#!/bin/bash
# vurk2-batch --save and --load: a formula saved and loaded again dumps the
# same (the caret aside, which Load puts at the end of the last line); keys
# after --load append there; every carrying export (EPS, LaTeX, PNG, SVG,
# PDF) reopens, and xmllint, ImageMagick and pdfinfo still read it; a refused file
# ends the run with status 1, one message naming the file, and no output.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nocaret() { sed -e 's/"current":[a-z]*//g' -e 's/"currentFont":[0-9]*,"currentSize":[0-9]*,//' "$1"; }

keys='x<F3>2<Right>+<F5>1<Right>2<Right><Enter><int>0<Right>1<Right>t<Right><matrix 2 2>a<Right>b<C-End><sum>'
"$B" --keys "$keys" --save "$tmp/f.vurk" --eps "$tmp/f.eps" --tex "$tmp/f.tex" --png "$tmp/f.png" --svg "$tmp/f.svg" \
  --pdf "$tmp/f.pdf" --dump "$tmp/a.json" || fail "save status $?"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["format"]=="vurk2" and d["version"]==1 and len(d["lines"])==2' \
  "$tmp/f.vurk" || fail "the .vurk file is not the expected JSON"
# The carriers are still what the tools read.
xmllint --noout "$tmp/f.svg" || fail "the SVG is not well-formed"
identify -regard-warnings "$tmp/f.png" >/dev/null || fail "ImageMagick reads the PNG with a warning"
pdfinfo "$tmp/f.pdf" | grep -q '^Keywords: *vurk2-formula:' || fail "the PDF keywords do not carry the formula"
for src in f.vurk f.eps f.tex f.png f.svg f.pdf; do
  "$B" --load "$tmp/$src" --dump "$tmp/b.json" 2>"$tmp/err" || fail "load $src status $?: $(cat "$tmp/err")"
  [ ! -s "$tmp/err" ] || fail "load $src said: $(cat "$tmp/err")"
  cmp -s <(nocaret "$tmp/a.json") <(nocaret "$tmp/b.json") || fail "$src: the loaded formula dumps differently"
done

# Keys after --load go to the end of the last line; saving again and loading gives the same.
"$B" --load "$tmp/f.vurk" --keys 'Q' --save "$tmp/g.vurk" --dump "$tmp/c.json" || fail "edit after load"
grep -q '"value":81,[^{]*"current":false[^{]*},{"type":0,"font":0,"size":0,"value":0,[^{]*"current":true' "$tmp/c.json" ||
  fail "Q not appended at the end of the last line: $(cat "$tmp/c.json")"
"$B" --load "$tmp/g.vurk" --dump "$tmp/d.json" || fail "reload"
cmp -s <(nocaret "$tmp/c.json") <(nocaret "$tmp/d.json") || fail "second round trip differs"

# Refused files: status 1, the message, nothing written.
printf '{"format":"vurk2","version":1,"lines":[{"items":[],"end":{"type":"none","font":7,"size":0}}]}' >"$tmp/bad.vurk"
"$B" --keys a --bmp "$tmp/f.bmp"
for row in "bad.vurk|lines[0].end.font: 7 is not a font code (0 to 4)" \
           "f.bmp|a BMP file cannot hold a formula (load its .vurk file, or an EPS, LaTeX, PNG, SVG or PDF export)" \
           "none.vurk|No such file or directory"; do
  file=${row%%|*} what=${row#*|}
  "$B" --load "$tmp/$file" --keys b --eps "$tmp/out.eps" --dump "$tmp/out.json" 2>"$tmp/err"
  status=$?
  [ $status = 1 ] || fail "$file: status $status"
  [ "$(cat "$tmp/err")" = "vurk2-batch: Cannot load $tmp/$file: $what" ] || fail "$file: message $(cat "$tmp/err")"
  [ ! -e "$tmp/out.eps" ] && [ ! -e "$tmp/out.json" ] || fail "$file: an output was written"
done

# The largest formula a file holds (MaxFileItems items, the end items among
# them: 100 lines of 999 x, small enough for a 72 dpi PNG) saves and exports
# in every carrying format, and every file loads back the same; one item more
# is refused by each before anything is written, and an old file stays as it
# was. Save says so itself; an export says it in its "Save Error:" box.
row=$(head -c 999 /dev/zero | tr '\0' x)
k=$row
for _ in $(seq 99); do k="$k<Enter>$row"; done
formats="vurk:--save eps:--eps tex:--tex png:--png svg:--svg pdf:--pdf"
args=()
for f in $formats; do args+=("${f#*:}" "$tmp/big.${f%%:*}"); done
"$B" --keys "$k" --png-res 72 "${args[@]}" --dump "$tmp/big.json" || fail "largest formula: status $?"
for f in $formats; do
  src=big.${f%%:*}
  "$B" --load "$tmp/$src" --dump "$tmp/b.json" 2>"$tmp/err" || fail "load $src status $?: $(cat "$tmp/err")"
  [ -s "$tmp/b.json" ] || fail "load $src: no dump"
  cmp -s <(nocaret "$tmp/big.json") <(nocaret "$tmp/b.json") || fail "$src: the largest formula loads differently"
done
for f in $formats; do
  ext=${f%%:*} opt=${f#*:}
  cp "$tmp/big.$ext" "$tmp/old.$ext"
  for target in "$tmp/old.$ext" "$tmp/new-big.$ext"; do
    "$B" --keys "${k}x" --png-res 72 "$opt" "$target" 2>"$tmp/err"
    status=$?
    [ $status = 1 ] || fail "too large a formula, $target: status $status"
    refusal="Cannot save $target: the formula has more than 100000 items, more than a file can hold; nothing was written"
    if [ "$ext" = vurk ]; then
      want="vurk2-batch: $refusal"
    else
      want=$(printf 'Save Error: %s\nvurk2-batch: %s was not written' "$refusal" "$target")
    fi
    [ "$(cat "$tmp/err")" = "$want" ] || fail "too large a formula, $target: message $(cat "$tmp/err")"
  done
  cmp -s "$tmp/big.$ext" "$tmp/old.$ext" || fail "too large a formula, $ext: the old file changed"
  [ ! -e "$tmp/new-big.$ext" ] || fail "too large a formula, $ext: a file was written"
  [ -z "$(ls "$tmp" | grep -v -e '^[a-z-]*\(\.[a-z]*\)\?$')" ] || fail "too large a formula, $ext: stray files $(ls "$tmp")"
done

# A newer file's unknown fields: loaded, with a warning on stderr.
sed -e 's/"version": 1/"version": 3/' "$tmp/f.vurk" >"$tmp/new.vurk"
"$B" --load "$tmp/new.vurk" --dump "$tmp/e.json" 2>"$tmp/err" || fail "newer file status $?"
[ "$(cat "$tmp/err")" = "vurk2-batch: warning: $tmp/new.vurk: written in a newer version of the format (3); read as version 2" ] ||
  fail "newer file warning: $(cat "$tmp/err")"
echo ok
