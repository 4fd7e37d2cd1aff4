#!/usr/bin/env bash
# The classic style's pictures read back as pictures, not through our own
# numbers (ImageMagick turns every output into a grey map, a small reader
# below measures it):
# - fractions: the bar's rows hold the bar alone and the row above and below
#   it is blank, in the 1-bit BMP and the PNG at 100, 150 and 300 dpi (and
#   the PNG at 600);
# - a matrix without brackets and the items beside it keep blank columns
#   between them;
# - a bar pair around a fraction spans the fraction's ink, and so do both
#   bars of a double bar pair and the floor, ceiling and angle brackets (BMP,
#   PNG and Ghostscript's rendering of the EPS);
# - rows of equations: gathered rows share their middle, aligned rows
#   without & their right end, eqnarray's middle column its middle;
# - edges: no picture (BMP and PNG at 300 dpi, SVG through rsvg-convert, PDF
#   through pdftoppm) of the built-in macros and of a small textbook corpus
#   has ink on its outer rows or columns, and the PNG, SVG and PDF of one
#   formula agree in size at 100, 300 and 360 dpi (within 3 % and 3 pixels:
#   the PNG's layout keeps whole pixels).
set -uo pipefail
bin="${VURK2_BUILD_DIR:?}/shell/vurk2-batch"
for tool in convert rsvg-convert pdftoppm gs python3; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vurk2-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
problem() { echo "FAIL: $*"; fail=1; }
run() {  # output-args... : the converter, failing loudly
  "$bin" "$@" 2>err.txt || { problem "vurk2-batch $*: $(cat err.txt)"; return 1; }
}
# The reader: a picture as a grey map, ink where darker than half.
cat >measure.py <<'EOF'
import sys, subprocess

def load(path):
    out = subprocess.run(["convert", path, "-background", "white", "-flatten", "-colorspace", "gray",
                          "-depth", "8", "-compress", "none", "pgm:-"], capture_output=True, check=True).stdout.split()
    w, h = int(out[1]), int(out[2])
    px = [int(v) for v in out[4:]]
    return w, h, [[px[y * w + x] < 128 for x in range(w)] for y in range(h)], [[px[y * w + x] < 250 for x in range(w)] for y in range(h)]

def runs(row):
    out, x = [], 0
    while x < len(row):
        if row[x]:
            s = x
            while x < len(row) and row[x]: x += 1
            out.append((s, x))
        else:
            x += 1
    return out

def bar(path):
    # The bar: the rows holding the picture's longest ink run; they must hold
    # that run alone, and the rows next to them no ink at all (any grey).
    w, h, ink, grey = load(path)
    longest = max((b - a for row in ink for a, b in runs(row)), default=0)
    rows = [y for y in range(h) if any(b - a >= longest - 1 for a, b in runs(ink[y]))]
    if not rows or longest < 8: return "no bar found"
    top, bottom = rows[0], rows[-1]
    if rows != list(range(top, bottom + 1)): return "bar rows %s not together" % rows
    for y in rows:
        r = runs(grey[y])
        if len(r) != 1: return "bar row %d holds other ink: %s" % (y, r)
    for y in (top - 1, bottom + 1):
        if y < 0 or y >= h: return "bar at the picture's edge"
        if any(grey[y]): return "ink in row %d next to the bar (rows %d-%d)" % (y, top, bottom)
    return "ok"

def columns(path):
    # The runs of columns that hold ink.
    w, h, ink, grey = load(path)
    return runs([any(grey[y][x] for y in range(h)) for x in range(w)])

def edges(path):
    w, h, ink, grey = load(path)
    if not any(any(r) for r in grey): return "no ink"
    if any(grey[0]) or any(grey[h - 1]) or any(grey[y][0] or grey[y][w - 1] for y in range(h)):
        return "ink on the outer rows or columns (%dx%d)" % (w, h)
    return "ok"

def spans(path, n="1"):
    # The first and last n column runs (the brackets' glyphs) against the ink
    # between them (the fraction): each glyph reaches over and under it.
    n = int(n)
    w, h, ink, grey = load(path)
    cols = runs([any(grey[y][x] for y in range(h)) for x in range(w)])
    if len(cols) < 2 * n + 1: return "expected %d glyphs each side of the fraction; got %d column runs" % (n, len(cols))
    def rows(a, b):
        ys = [y for y in range(h) if any(grey[y][a:b])]
        return ys[0], ys[-1]
    ft, fb = rows(cols[n][0], cols[-n - 1][1])
    for c in cols[:n] + cols[-n:]:
        bt, bb = rows(*c)
        if bt > ft or bb < fb: return "glyph rows %d-%d, fraction rows %d-%d" % (bt, bb, ft, fb)
    return "ok"

def rows(path, part="all"):
    # Each band of ink rows: its ink columns' left and right ends (of the
    # column run numbered `part` in the band when given).
    w, h, ink, grey = load(path)
    out = []
    for y0, y1 in runs([any(r) for r in grey]):
        cols = runs([any(grey[y][x] for y in range(y0, y1)) for x in range(w)])
        if part != "all": cols = [cols[int(part)]] if int(part) < len(cols) else []
        if cols: out.append("%d-%d" % (cols[0][0], cols[-1][1]))
    return " ".join(out)

what, path = sys.argv[1], sys.argv[2]
print({"bar": bar, "columns": lambda p: " ".join("%d-%d" % r for r in columns(p)), "edges": edges, "spans": spans,
       "rows": rows}[what](path, *sys.argv[3:]))
EOF
m() { python3 measure.py "$@"; }

# Fractions whose parts reach for the bar.
fractions=('\frac{1}{n^2}' '\frac{f(x+h)-f(x)}{h}' '\frac{1}{\sqrt{2}}' '\frac{a}{\hat{\omega}}' '\frac{\dot q}{2}'
  '\frac{|x|}{y_1}' '\frac{x^2}{\sqrt{y}}' '\frac{\overline{AB}}{g}' '\frac{a}{b}')
for n in "${!fractions[@]}"; do
  for res in 100 150 300; do
    run --latex "${fractions[$n]}" --bmp f$n-$res.bmp --bmp-res $res --png f$n-$res.png --png-res $res \
      --png-background white || continue
    for f in f$n-$res.bmp f$n-$res.png; do
      r=$(m bar $f)
      [ "$r" = ok ] || problem "${fractions[$n]} ($f): $r"
    done
  done
  # Beyond the largest layout the PNG is a layout drawn twice as large.
  run --latex "${fractions[$n]}" --png f$n-600.png --png-res 600 --png-background white || continue
  r=$(m bar f$n-600.png)
  [ "$r" = ok ] || problem "${fractions[$n]} (f$n-600.png): $r"
done

# A matrix without brackets between two letters: four runs of ink columns
# (W, the two columns of the matrix, W), at every resolution.
for res in 100 150 300; do
  run --latex 'W\begin{matrix}W&W\\W&W\end{matrix}W' --bmp mx-$res.bmp --bmp-res $res || continue
  c=$(m columns mx-$res.bmp)
  [ "$(wc -w <<<"$c")" = 4 ] || problem "matrix at $res dpi: ink column runs $c (want 4 apart)"
done

# A bar pair around a fraction spans it (the pair as the file holds it).
run --keys '<paren (><F5>a<Right>b<Right>' --save paren.vurk &&
  sed 's/"parentes": 40/"parentes": 124/; s/"value": 41/"value": 124/' paren.vurk >bars.vurk &&
  for res in 100 300; do
    run --load bars.vurk --bmp bars-$res.bmp --bmp-res $res || continue
    r=$(m spans bars-$res.bmp)
    [ "$r" = ok ] || problem "bar pair at $res dpi: $r"
  done

# Bracket pairs the reader builds, with the number of glyphs on each side.
pairs=('\left|\frac{a}{b}\right|:1' '\lvert\frac{a}{b}\rvert:1' '\left\|\frac{a}{b}\right\|:2'
  '\lVert\frac{a}{b}\rVert:2' '\left\lfloor\frac{a}{b}\right\rfloor:1' '\left\lceil\frac{a}{b}\right\rceil:1'
  '\left\langle\frac{a}{b}\right\rangle:1' '\begin{Vmatrix}a\\b\end{Vmatrix}:2')
for n in "${!pairs[@]}"; do
  tex=${pairs[$n]%:*} glyphs=${pairs[$n]##*:}
  for res in 100 300; do
    run --latex "$tex" --bmp p$n-$res.bmp --bmp-res $res --png p$n-$res.png --png-res $res --eps p$n-$res.eps ||
      continue
    gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnggray -r$res -sOutputFile=p$n-$res-eps.png p$n-$res.eps ||
      { problem "gs could not render the EPS of $tex"; continue; }
    for f in p$n-$res.bmp p$n-$res.png p$n-$res-eps.png; do
      r=$(m spans $f $glyphs)
      [ "$r" = ok ] || problem "$tex ($f): $r"
    done
  done
done

# Rows of equations, at 300 dpi: the middles (gathered rows, eqnarray's
# middle column of single signs, the second run of ink of a row) or the right
# ends (aligned rows without &) of the rows' ink agree within 8 pixels (the
# layout aligns advances, not ink; left-aligned rows would be hundreds apart).
aligns=('\begin{gather} a \\ bbbbbb+c \\ x=1 \end{gather}|middle|all'
  '\begin{align} a=1 \\ bbbbbb=22 \end{align}|right|all'
  '\begin{eqnarray} a &=& b \\ x &\Longleftrightarrow& c \end{eqnarray}|middle|1')
for n in "${!aligns[@]}"; do
  IFS='|' read -r tex how part <<<"${aligns[$n]}"
  run --latex "$tex" --bmp al$n.bmp --bmp-res 300 || continue
  r=$(m rows al$n.bmp $part)
  python3 - "$how" $r <<'PY' || problem "$tex: rows at $r are not aligned ($how)"
import sys
how, spans = sys.argv[1], [tuple(map(int, s.split("-"))) for s in sys.argv[2:]]
at = [(a + b) / 2 if how == "middle" else b for a, b in spans]
sys.exit(0 if len(spans) >= 2 and max(at) - min(at) <= 8 else 1)
PY
done

# Edges and sizes: the macros and a small corpus of textbook formulas.
corpus=('x\beta' '|x|' '\frac{|a|}{b}' 'f(x)=\int_a^b g(t)\,dt' '\sum_{k=1}^{n} k^2=\frac{n(n+1)(2n+1)}{6}'
  'x=\frac{-b\pm\sqrt{b^2-4ac}}{2a}' 'e^{i\pi}+1=0' '\lim_{x\to 0}\frac{\sin x}{x}=1' '\bar{x}+\dot{x}+\ddot{y}'
  '\left(\frac{a}{b}\right)^n' '\sqrt[3]{x+y}' 'A=\begin{pmatrix}a&b\\c&d\end{pmatrix}'
  'y_{ij}^{2}' 'j' 'f' '\prod_{p}\frac{1}{1-p^{-s}}')
inputs=()
for n in $(seq 0 17); do inputs+=("--keys" "<macro $n>"); done
for f in "${corpus[@]}"; do inputs+=("--latex" "$f"); done
inputs+=("--keys" "<acc 7><font 2>x<Right><acc 9>y<Right><acc 15>gq<Right><acc 12>A")
for ((k = 0; k < ${#inputs[@]}; k += 2)); do
  id=e$((k / 2))
  run "${inputs[k]}" "${inputs[k + 1]}" --bmp $id.bmp --bmp-res 300 --png $id.png --png-res 300 --svg $id.svg \
    --pdf $id.pdf || continue
  rsvg-convert -d 300 -p 300 -b white -o $id.svg.png $id.svg || { problem "$id: rsvg-convert failed"; continue; }
  pdftoppm -r 300 -png -singlefile $id.pdf $id.pdf || { problem "$id: pdftoppm failed"; continue; }
  for f in $id.bmp $id.png $id.svg.png $id.pdf.png; do
    r=$(m edges $f)
    [ "$r" = ok ] || problem "${inputs[k + 1]} ($f): $r"
  done
  # The smooth outputs' sizes at 100, 300 and 360 dpi: within 3 % and 3
  # pixels of one another.
  for res in 100 300 360; do
    run "${inputs[k]}" "${inputs[k + 1]}" --png $id.$res.png --png-res $res || continue
    rsvg-convert -d $res -p $res -b white -o $id.svg$res.png $id.svg &&
      pdftoppm -r $res -png -singlefile $id.pdf $id.pdf$res ||
      { problem "$id: rsvg-convert or pdftoppm failed at $res dpi"; continue; }
    read -r pw ph <<<"$(identify -format '%w %h' $id.$res.png)"
    for f in $id.svg$res.png $id.pdf$res.png; do
      read -r w h <<<"$(identify -format '%w %h' $f)"
      for pair in "$pw $w" "$ph $h"; do
        read -r a b <<<"$pair"
        d=$((a > b ? a - b : b - a))
        [ $((100 * d)) -le $((3 * b + 300)) ] || problem "${inputs[k + 1]} at $res dpi: PNG ${pw}x$ph, $f ${w}x$h"
      done
    done
  done
done
[ $fail = 0 ] && echo "fraction bars clear, matrix columns apart, bar pairs span, every picture has a margin"
exit $fail
