#!/usr/bin/env bash
# Braces with labels, the frame, the phantoms and colours, read from LaTeX,
# as every output shows them and as real tools take what we write:
# - in our pictures, Classic and Math style (PNG; EPS through Ghostscript;
#   PDF through pdftoppm; SVG through rsvg-convert): red ink for
#   \textcolor{red}, none for the plain formula, and the PNG without colour
#   still greyscale; the one-bit BMP the same bytes with colour or without;
# - a brace makes its formula taller, with a row of ink spanning most of the
#   content; the frame draws rows and columns of ink along its
#   edges; a phantom takes the width of its content and draws nothing of it,
#   \hphantom no height, \vphantom no width;
# - the LaTeX written compiles with latex (xcolor named in the header), and
#   latex + dvipng's picture keeps the phantom's room and shows the red;
# - the MathML parses as XML, and headless Chromium draws the brace taller,
#   the frame around its content, the phantom's room and the red.
set -uo pipefail
bin="${VURK2_BUILD_DIR:?}/shell/vurk2-batch"
for tool in gs pdftoppm rsvg-convert latex dvipng convert python3 chromium xmllint; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vurk2-constructs.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# Measures of a picture: width, height, ink pixels, red pixels, and the
# widest run of ink in a row and the tallest in a column, as fractions of
# the ink box's width and height.
measure() {
  convert "$1" -background white -flatten -depth 8 -compress none ppm:- | python3 -c '
import sys
t = sys.stdin.buffer.read().split()
w, h = int(t[1]), int(t[2]); v = list(map(int, t[4:]))
ink = red = 0; rows = [0] * h; cols = [0] * w
for y in range(h):
    for x in range(w):
        r, g, b = v[3 * (y * w + x):3 * (y * w + x) + 3]
        if min(r, g, b) < 160:
            ink += 1; rows[y] += 1; cols[x] += 1
        if r > 180 and g < 90 and b < 90: red += 1
ys = [y for y in range(h) if rows[y]]; xs = [x for x in range(w) if cols[x]]
iw = xs[-1] - xs[0] + 1 if xs else 1; ih = ys[-1] - ys[0] + 1 if ys else 1
print(w, h, ink, red, round(max(rows) / iw, 2), round(max(cols) / ih, 2))'
}

# The cases: name and LaTeX.
names=() texts=()
add() { names+=("$1"); texts+=("$2"); }
add plain 'x+y'
add red '\textcolor{red}{x}+y'
add over '\overbrace{x+y}^{n}'
add under '\underbrace{x+y}_{n}'
add boxed '\boxed{x+y}'
add ac 'ac'
add abbc 'abbc'
add phantom 'a\phantom{bb}c'
add fphantom 'a\phantom{\frac{1}{2}}c'
add hphantom 'a\hphantom{\frac{1}{2}}c'
add vphantom 'a\vphantom{\frac{1}{2}}c'

declare -A M
for style in classic math; do
  for n in "${!names[@]}"; do
    name=${names[$n]} f="$style-${names[$n]}"
    if ! "$bin" --style $style --latex "${texts[$n]}" --png "$f.png" --png-background white --eps "$f.eps" \
        --pdf "$f.pdf" --svg "$f.svg" --bmp "$f.bmp" --tex "$f.tex" --mathml "$f.xml" 2>err.txt; then
      problem "$f: vurk2-batch: $(cat err.txt)"; continue
    fi
    gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r300 -sOutputFile="$f-eps.png" "$f.eps" 2>/dev/null ||
      problem "$f: Ghostscript refuses the EPS"
    pdftoppm -r 300 -png -singlefile "$f.pdf" "$f-pdf" 2>/dev/null || problem "$f: pdftoppm refuses the PDF"
    rsvg-convert -z 4 "$f.svg" -o "$f-svg.png" 2>/dev/null || problem "$f: rsvg-convert refuses the SVG"
    M[$f]=$(measure "$f.png")
    for out in eps pdf svg; do M[$f-$out]=$(measure "$f-$out.png"); done
  done
done
# Whether two numbers are at most $3 apart.
close() { [ $(( $1 - $2 )) -le $3 ] && [ $(( $2 - $1 )) -le $3 ]; }
# field k (1 width, 2 height, 3 ink, 4 red, 5 widest row, 6 tallest column) of a measure
get() { local k=$2; set -- ${M[$1]:-0 0 0 0 0 0}; echo "${!k}"; }

for style in classic math; do
  s=$style
  # Colour: red where asked, in every output with colour; none otherwise.
  for out in "" -eps -pdf -svg; do
    [ "$(get $s-red$out 4)" -gt 20 ] || problem "$s$out: \\textcolor{red} draws no red (${M[$s-red$out]:-})"
    [ "$(get $s-plain$out 4)" -eq 0 ] || problem "$s$out: red ink without a colour"
  done
  cmp -s $s-red.bmp $s-plain.bmp || problem "$s: the one-bit BMP changes with the colour"
  python3 -c 'import sys; sys.exit(0 if open(sys.argv[1], "rb").read()[25] == 0 else 1)' $s-plain.png ||
    problem "$s: a PNG without colour is no longer greyscale"
  # Braces: taller than the content alone, ink across most of it on the brace's row.
  for b in over under; do
    [ "$(get $s-$b 2)" -gt $(( $(get $s-plain 2) * 13 / 10 )) ] ||
      problem "$s: $b: ${M[$s-$b]} is not taller than the content (${M[$s-plain]})"
    python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) >= 0.7 else 1)' "$(get $s-$b 5)" ||
      problem "$s: $b: no row of ink spans the content (${M[$s-$b]})"
  done
  # The frame: a row of ink across it and a column down it.
  python3 -c 'import sys; sys.exit(0 if min(map(float, sys.argv[1:])) >= 0.95 else 1)' \
    "$(get $s-boxed 5)" "$(get $s-boxed 6)" || problem "$s: the frame's edges are not drawn (${M[$s-boxed]})"
  [ "$(get $s-boxed 1)" -gt "$(get $s-plain 1)" ] || problem "$s: the frame does not widen the formula"
  # Phantoms: the room, no ink of it.
  close "$(get $s-phantom 1)" "$(get $s-abbc 1)" 3 || problem "$s: \\phantom{bb}: width ${M[$s-phantom]} vs abbc ${M[$s-abbc]}"
  close "$(get $s-phantom 3)" "$(get $s-ac 3)" $(( $(get $s-ac 3) / 20 )) ||
    problem "$s: \\phantom draws ink (${M[$s-phantom]} vs ac ${M[$s-ac]})"
  close "$(get $s-hphantom 1)" "$(get $s-fphantom 1)" 3 ||
    problem "$s: \\hphantom loses the width (${M[$s-hphantom]} vs ${M[$s-fphantom]})"
  close "$(get $s-hphantom 2)" "$(get $s-ac 2)" 3 || problem "$s: \\hphantom keeps a height (${M[$s-hphantom]} vs ${M[$s-ac]})"
  close "$(get $s-vphantom 2)" "$(get $s-fphantom 2)" 3 ||
    problem "$s: \\vphantom loses the height (${M[$s-vphantom]} vs ${M[$s-fphantom]})"
  close "$(get $s-vphantom 1)" "$(get $s-ac 1)" 3 || problem "$s: \\vphantom keeps a width (${M[$s-vphantom]} vs ${M[$s-ac]})"
  echo "$s: plain ${M[$s-plain]}, red ${M[$s-red]}, over ${M[$s-over]}, under ${M[$s-under]}, boxed ${M[$s-boxed]}"
  echo "$s: phantom ${M[$s-phantom]} (abbc ${M[$s-abbc]}, ac ${M[$s-ac]}), hphantom ${M[$s-hphantom]}, vphantom ${M[$s-vphantom]} (phantom fraction ${M[$s-fphantom]})"
done

# The LaTeX: every case in one document with the packages the header names,
# and latex + dvipng's pictures of the colour and the phantom.
grep -q 'amsmath, amssymb and xcolor' classic-red.tex || problem "the LaTeX header does not name xcolor"
grep -q 'xcolor' classic-plain.tex && problem "the LaTeX header names xcolor without a colour"
doc() {
  printf '\\documentclass{article}\\usepackage{amsmath,amssymb,xcolor}\\pagestyle{empty}\\begin{document}\n'
  for f in "$@"; do grep -v '^%' "$f"; done
  printf '\\end{document}\n'
}
doc classic-*.tex >all.tex
latex -interaction=nonstopmode -halt-on-error all.tex >all.out 2>&1 ||
  problem "latex refuses the written LaTeX: $(grep -A2 '^!' all.log | head -3)"
for name in red phantom abbc; do
  doc classic-$name.tex >tex-$name.tex
  latex -interaction=nonstopmode -halt-on-error tex-$name.tex >/dev/null 2>&1 &&
    dvipng -q -D 300 -T tight -o tex-$name.png tex-$name.dvi >/dev/null 2>&1 || { problem "$name: latex + dvipng failed"; continue; }
  M[tex-$name]=$(measure tex-$name.png)
done
[ "$(get tex-red 4)" -gt 20 ] || problem "latex shows no red for \\textcolor{red} (${M[tex-red]:-})"
close "$(get tex-phantom 1)" "$(get tex-abbc 1)" 3 || problem "latex: \\phantom{bb} is ${M[tex-phantom]:-} wide, abbc ${M[tex-abbc]:-}"
echo "latex: red ${M[tex-red]:-}, phantom ${M[tex-phantom]:-}, abbc ${M[tex-abbc]:-}"

# The MathML: XML, and Chromium's picture of each case in its own box.
W=360 H=200 G=20 C=4
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><style>'
  echo 'body{margin:0;background:#fff} div.b{position:absolute;overflow:hidden;background:#fff;padding:50px 0 0 40px;box-sizing:border-box}'
  echo "div.b{width:${W}px;height:${H}px} math{font-size:32px;margin:0}</style></head><body>"
  for n in "${!names[@]}"; do
    xmllint --noout classic-${names[$n]}.xml 2>/dev/null || problem "${names[$n]}: the MathML is no XML"
    printf '<div class="b" style="left:%dpx;top:%dpx">' $((G + (n % C) * (W + G))) $((G + (n / C) * (H + G)))
    sed 1d classic-${names[$n]}.xml
    echo '</div>'
  done
  echo '</body></html>'
} >page.html
rows=$(((${#names[@]} + C - 1) / C))
profile=$(mktemp -d "$work/profile.XXXXXX")
timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" --screenshot="$work/shot.png" \
  --window-size=$((G + C * (W + G))),$((G + rows * (H + G))) "file://$work/page.html" >chromium.log 2>&1
[ -s shot.png ] || { echo "FAIL: chromium wrote no screenshot"; tail -5 chromium.log; exit 1; }
for n in "${!names[@]}"; do
  convert shot.png -crop ${W}x${H}+$((G + (n % C) * (W + G)))+$((G + (n / C) * (H + G))) +repage -fuzz 10% -trim +repage \
    mml-${names[$n]}.png
  M[mml-${names[$n]}]=$(measure mml-${names[$n]}.png)
done
[ "$(get mml-red 4)" -gt 20 ] || problem "Chromium shows no red for mathcolor (${M[mml-red]})"
for b in over under; do
  [ "$(get mml-$b 2)" -gt $(( $(get mml-plain 2) * 13 / 10 )) ] || problem "Chromium: $b ${M[mml-$b]} not taller than ${M[mml-plain]}"
done
[ "$(get mml-boxed 1)" -gt "$(get mml-plain 1)" ] && [ "$(get mml-boxed 2)" -gt "$(get mml-plain 2)" ] ||
  problem "Chromium draws no frame (${M[mml-boxed]} vs ${M[mml-plain]})"
close "$(get mml-phantom 1)" "$(get mml-abbc 1)" 3 || problem "Chromium: \\phantom{bb} ${M[mml-phantom]} vs abbc ${M[mml-abbc]}"
close "$(get mml-vphantom 1)" "$(get mml-ac 1)" 3 || problem "Chromium: \\vphantom keeps a width (${M[mml-vphantom]} vs ${M[mml-ac]})"
echo "chromium: plain ${M[mml-plain]}, over ${M[mml-over]}, under ${M[mml-under]}, boxed ${M[mml-boxed]}, phantom ${M[mml-phantom]}"
[ $fail = 0 ] && echo "braces, frames, phantoms and colours as every output and tool shows them"
exit $fail
