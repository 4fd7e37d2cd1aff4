#!/usr/bin/env bash
# A 50 x 50 matrix, the largest the tree holds, through every path: read from
# LaTeX (a bmatrix of digits), saved as a version-2 file (a 10 x 10 one stays
# version 1) and loaded back to the same dump; the LaTeX written compiles and
# reads back to the same tree; the BMP, the PNG and Ghostscript's picture of
# the EPS show the brackets reaching over and under 50 separate columns and
# 50 separate rows of ink between them; the MathML holds 50 rows of 50 cells;
# 51 rows are refused.
set -uo pipefail
bin="${VURK2_BUILD_DIR:?}/shell/vurk2-batch"
for tool in latex gs convert python3; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vurk2-large-matrix.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
problem() { echo "FAIL: $*"; fail=1; }
run() {  # args... : the converter, failing loudly
  "$bin" "$@" 2>err.txt || { problem "vurk2-batch $*: $(cat err.txt)"; return 1; }
}
# A matrix environment of r rows and c columns, the cell of row i and column j holding (i + j) mod 10.
matrix() {
  python3 -c 'import sys
r, c = int(sys.argv[1]), int(sys.argv[2])
print("\\begin{bmatrix}" + "\\\\".join("&".join(str((i + j) % 10) for j in range(c)) for i in range(r)) + "\\end{bmatrix}")' "$1" "$2"
}
matrix 50 50 >m50.tex
matrix 10 10 >m10.tex
matrix 51 2 >m51.tex

# The file: version 2 beyond 10 x 10, version 1 at 10 x 10; loaded back the same.
run --latex-file m50.tex --save m50.vurk --dump m50.json --tex out50.tex --mathml m50.xml --eps m50.eps \
  --bmp m50.bmp --bmp-res 100 --png m50.png --png-res 100 --png-background white || exit 1
run --latex-file m10.tex --save m10.vurk || exit 1
grep -q '"version": *2' m50.vurk || problem "the 50 x 50 matrix is not written as version 2: $(head -c 80 m50.vurk)"
grep -q '"version": *1' m10.vurk || problem "the 10 x 10 matrix is not written as version 1: $(head -c 80 m10.vurk)"
run --load m50.vurk --dump loaded.json && { cmp -s m50.json loaded.json || problem "saved and loaded, the 50 x 50 matrix differs"; }

# The LaTeX written compiles and reads back to the same tree.
{ printf '\\documentclass{article}\\usepackage{amsmath,amssymb}\\pagestyle{empty}\\begin{document}\n'
  grep -v '^%' out50.tex
  printf '\\end{document}\n'; } >doc.tex
latex -interaction=nonstopmode -halt-on-error doc.tex >latex.log 2>&1 || problem "latex rejects the 50 x 50 matrix: $(grep -A2 '^!' doc.log | head -3)"
run --latex-file out50.tex --dump again.json && { cmp -s m50.json again.json || problem "written and read again, the 50 x 50 matrix differs"; }

# MathML: 50 rows of 50 cells.
rows=$(grep -o '<mtr>' m50.xml | wc -l) cells=$(grep -o '<mtd[ >]' m50.xml | wc -l)
[ "$rows" = 50 ] && [ "$cells" = 2500 ] || problem "the MathML holds $rows rows and $cells cells"

# The pictures: runs of ink columns (two brackets and 50 columns) and, between the brackets, 50 runs of rows.
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnggray -r100 -sOutputFile=m50-eps.png m50.eps ||
  problem "gs could not render the EPS"
cat >measure.py <<'EOF'
import sys, subprocess
out = subprocess.run(["convert", sys.argv[1], "-background", "white", "-flatten", "-colorspace", "gray", "-depth", "8",
                      "-compress", "none", "pgm:-"], capture_output=True, check=True).stdout.split()
w, h = int(out[1]), int(out[2])
px = [int(v) < 128 for v in out[4:]]
def runs(flags):
    out, x = [], 0
    while x < len(flags):
        if flags[x]:
            s = x
            while x < len(flags) and flags[x]: x += 1
            out.append((s, x))
        else:
            x += 1
    return out
cols = runs([any(px[y * w + x] for y in range(h)) for x in range(w)])
if len(cols) < 3:
    print("%d column runs" % len(cols)); sys.exit()
inner = range(cols[1][0], cols[-2][1])
rows = runs([any(px[y * w + x] for x in inner) for y in range(h)])
spans = ""
for a, b in (cols[0], cols[-1]):
    ys = [y for y in range(h) if any(px[y * w + x] for x in range(a, b))]
    if ys[0] > rows[0][0] or ys[-1] < rows[-1][1] - 1:
        spans = ", a bracket at rows %d-%d beside cells at rows %d-%d" % (ys[0], ys[-1], rows[0][0], rows[-1][1] - 1)
print("%d columns %d rows%s" % (len(cols) - 2, len(rows), spans))
EOF
for f in m50.bmp m50.png m50-eps.png; do
  [ -s "$f" ] || continue
  r=$(python3 measure.py "$f")
  [ "$r" = "50 columns 50 rows" ] || problem "$f: $r (want 50 columns 50 rows)"
done

# One row more than the tree holds.
if "$bin" --latex-file m51.tex --dump m51.json 2>err51.txt; then
  problem "a 51-row matrix was read"
else
  grep -q 'a matrix needs 1 to 50 rows and 1 to 50 columns, not 51 x 2' err51.txt ||
    problem "a 51-row matrix: $(cat err51.txt)"
fi
[ $fail = 0 ] && echo "a 50 x 50 matrix reads, saves, loads, writes, compiles and draws its 50 columns and rows"
exit $fail
