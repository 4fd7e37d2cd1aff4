#!/bin/bash
# The Math style through vurk2-batch: its options and their errors, every
# offered font, each output read by the real tools (Ghostscript and
# latex+dvips take the EPS with its fonts embedded, pdffonts sees the PDF's
# subsets, rsvg-convert draws the SVG), the style carried back by --load, the
# one-bit pictures against the golden images in tests/golden/math (raw PBM;
# VURK2_REGEN_GOLDEN=1 writes them anew, look at them before committing), and
# the classic outputs unchanged by the new options' defaults.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
G="$VURK2_SOURCE_DIR/tests/golden/math"
W="$VURK2_BUILD_DIR/test-scratch/math_outputs"
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$W" && mkdir -p "$W" || fail "scratch directory"
for tool in gs latex dvips pdffonts rsvg-convert convert identify compare cmp; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --test)"
done
Q='x=\frac{-b\pm\sqrt{b^2-4ac}}{2a}'

# Option errors: exit status 1 and the one line saying why.
while IFS='|' read -r args message; do
  out=$("$B" --latex x $args --png "$W/never.png" 2>&1)
  st=$?
  [[ $st == 1 ]] || fail "$args: exit status $st"
  [[ $out == *"$message"* ]] || fail "$args: said '$out'"
  [[ -e $W/never.png ]] && fail "$args: wrote a picture"
done <<'ROWS'
--style tex|bad value 'tex' for --style (classic or math)
--math-font Nothing-Such|the math font 'Nothing-Such' cannot be found
--point-size 0|bad number '0' for --point-size (4 to 100)
--point-size 1e1|bad number '1e1' for --point-size (4 to 100)
--point-size 200|bad number '200' for --point-size (4 to 100)
ROWS

# Every offered font draws the formula, each differently.
for font in "Latin Modern Math" "TeX Gyre Termes Math" "TeX Gyre Pagella Math" "TeX Gyre Bonum Math" \
  "TeX Gyre Schola Math" "TeX Gyre DejaVu Math"; do
  f="$W/font-${font// /_}.png"
  "$B" --latex "$Q" --style math --math-font "$font" --png "$f" || fail "$font: no picture"
  ink=$(convert "$f" -background white -flatten -threshold 50% -negate -format '%[fx:mean*w*h]' info:)
  [[ ${ink%.*} -gt 500 ]] || fail "$font: $ink pixels of ink"
done
[[ $(md5sum "$W"/font-*.png | cut -d' ' -f1 | sort -u | wc -l) == 6 ]] || fail "two fonts gave the same picture"

# The SVG of every font draws what the PNG draws: rsvg-convert's picture at
# 300 dpi holds the PNG's ink within 2 pixels and the other way round
# (tests/math/inkmatch.py; one glyph drawn in place of another costs about
# a tenth), the operator name in the text face, the bars as rules.
S="$VURK2_SOURCE_DIR/tests/math"
for font in "Latin Modern Math" "TeX Gyre Termes Math" "TeX Gyre Pagella Math" "TeX Gyre Bonum Math" \
  "TeX Gyre Schola Math" "TeX Gyre DejaVu Math"; do
  f="$W/svg-${font// /_}"
  "$B" --latex "\\sin\\theta+$Q" --style math --math-font "$font" --png-res 300 --png-background white \
    --png "$f.png" --svg "$f.svg" || fail "$font: no SVG"
  rsvg-convert --dpi-x 300 --dpi-y 300 -b white "$f.svg" -o "$f.svg.png" || fail "$font: rsvg-convert refused the SVG"
  read -r word ours theirs _ <<<"$(python3 "$S/inkmatch.py" "$f.png" "$f.svg.png")" || fail "$font: inkmatch"
  [[ $word == agreement ]] || fail "$font: inkmatch said $word"
  python3 -c "import sys; sys.exit(not (float('$ours') >= 0.99 and float('$theirs') >= 0.99))" ||
    fail "$font: the SVG's picture agrees with the PNG's to $ours / $theirs"
done

# The point size scales the picture; --inline sets text style (a smaller fraction).
"$B" --latex "$Q" --style math --point-size 20 --png "$W/big.png" || fail "point size 20"
"$B" --latex "$Q" --style math --inline --png "$W/inline.png" || fail "inline"
h10=$(identify -format %h "$W/font-Latin_Modern_Math.png")
h20=$(identify -format %h "$W/big.png")
hi=$(identify -format %h "$W/inline.png")
((h20 > 19 * h10 / 10 && h20 < 21 * h10 / 10)) || fail "20 pt is $h20 pixels high, 10 pt $h10"
((hi < h10 * 9 / 10)) || fail "text style $hi pixels high, display $h10"

# Each output of the Math style, read by the tools; each carries the style back.
"$B" --latex "$Q" --style math --eps "$W/q.eps" --pdf "$W/q.pdf" --svg "$W/q.svg" --png "$W/q.png" --bmp "$W/q.bmp" \
  --save "$W/q.vurk" || fail "Math outputs"
grep -q '^%%BoundingBox: 0 0 ' "$W/q.eps" || fail "EPS without its bounding box"
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngmono -r300 -sOutputFile="$W/eps.png" "$W/q.eps" 2>"$W/gs.err" ||
  fail "Ghostscript refused the EPS: $(cat "$W/gs.err")"
[[ -s $W/gs.err ]] && fail "Ghostscript complained: $(cat "$W/gs.err")"
printf '%s\n' '\documentclass{article}\usepackage{graphicx}\pagestyle{empty}\begin{document}' \
  '\includegraphics{q.eps}\end{document}' >"$W/d.tex"
(cd "$W" && latex -interaction=nonstopmode -halt-on-error d.tex >/dev/null && dvips -q -E d.dvi -o d.ps) ||
  fail "latex+dvips refused the EPS"
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngmono -r300 -sOutputFile="$W/dvips.png" "$W/d.ps" ||
  fail "Ghostscript refused the dvips output"
for f in eps dvips; do
  w=$(convert "$W/$f.png" -trim -format %w info:)
  ew=$(convert "$W/q.png" -background white -flatten -trim -format %w info:)
  ((w > ew - 4 && w < ew + 4)) || fail "$f picture $w pixels wide, the PNG's ink $ew"
done
pdffonts "$W/q.pdf" | grep -q 'LatinModernMath.* yes yes' || fail "PDF without the embedded font subset"
rsvg-convert "$W/q.svg" -o "$W/svg.png" || fail "rsvg-convert refused the SVG"
[[ $(identify -format %m "$W/q.bmp") == BMP* && $(identify -format %z "$W/q.bmp") == 1 ]] || fail "BMP not one-bit"
for f in q.eps q.pdf q.svg q.png q.vurk; do
  "$B" --load "$W/$f" --save "$W/back.vurk" || fail "--load $f"
  grep -q '"style": "math"' "$W/back.vurk" || fail "$f did not carry the style"
done

# Golden pictures at 300 dpi: one-bit (PBM) and antialiased (PNG on white,
# its grey pixels compared; the golden file stripped of the carried formula).
while IFS='|' read -r name latex; do
  "$B" --latex "$latex" --style math --bmp "$W/$name.bmp" --png "$W/$name-full.png" --png-background white ||
    fail "$name: no pictures"
  convert "$W/$name.bmp" pbm:"$W/$name.pbm" || fail "$name: not a bitmap"
  convert "$W/$name-full.png" -strip "$W/$name.png" || fail "$name: not a PNG"
  if [[ ${VURK2_REGEN_GOLDEN:-} == 1 ]]; then
    cp "$W/$name.pbm" "$G/$name.pbm"
    cp "$W/$name.png" "$G/$name.png"
  else
    cmp -s "$W/$name.pbm" "$G/$name.pbm" || fail "$name differs from its golden image (see $W/$name.bmp)"
    [[ -f $G/$name.png ]] || fail "$name has no golden PNG"
    [[ $(identify -format %wx%h "$W/$name.png") == $(identify -format %wx%h "$G/$name.png") ]] ||
      fail "$name's PNG is not its golden image's size (see $W/$name.png)"
    [[ $(compare -metric AE "$W/$name.png" "$G/$name.png" null: 2>&1) == 0 ]] ||
      fail "$name's PNG differs from its golden image (see $W/$name.png)"
  fi
done <<'ROWS'
quadratic|x=\frac{-b\pm\sqrt{b^2-4ac}}{2a}
operators|\int_{0}^{1}{x^{2}dx}+\sum_{i=1}^{n}{i}+\lim_{x\to 0}{\frac{\sin x}{x}}
brackets|\left(\frac{a}{b}\right)^{2}+\left[x\right]+\left\{\sqrt[3]{y}\right\}
accents|\overline{x+y}+\widehat{xyz}+\overrightarrow{AB}+\dot{x}+\ddot{y}
array|\begin{array}{cc} a & b \\ c & d \end{array}
greek|\alpha\beta\gamma+\Gamma(\theta)\le\cos^{2}\theta
aligned|\begin{aligned} f(x) &= \int_{0}^{x}{g(t)\,\mathrm{d}t} \\ &\le x^{2}+1 \end{aligned}
ROWS

# The classic picture is the same without the new options, with --style
# classic and with --point-size 24 (its described largest size).
"$B" --latex "$Q" --bmp "$W/c0.bmp" --png "$W/c0.png" || fail "classic"
"$B" --latex "$Q" --style classic --point-size 24 --bmp "$W/c1.bmp" --png "$W/c1.png" || fail "classic options"
cmp -s "$W/c0.bmp" "$W/c1.bmp" && cmp -s "$W/c0.png" "$W/c1.png" || fail "classic output changed by its defaults"
"$B" --latex "$Q" --point-size 12 --bmp "$W/c12.bmp" || fail "classic at 12 pt"
c0=$(identify -format %h "$W/c0.bmp")
c12=$(identify -format %h "$W/c12.bmp")
((c12 < c0 * 6 / 10 && c12 > c0 * 4 / 10)) || fail "classic at 12 pt is $c12 pixels high, at 24 pt $c0"
echo PASS
