#!/bin/bash
# The LaTeX reader on formulas as textbooks write them: each reads through
# vurk2-batch --latex without an error and exports EPS (Ghostscript renders
# it), BMP and LaTeX (latex compiles what we write back, and reading that back
# and writing it again gives the same text); latex and dvipng
# render the same text, and ImageMagick's montage puts both side by side on
# one contact sheet (test-scratch/latexin_corpus/sheet.png) for a person to
# look at. Then the batch side: the command-line order of --keys and --latex,
# a text that cannot be read (exit 1, the place, no output file), and a
# missing --latex-file.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
W="$VURK2_BUILD_DIR/test-scratch/latexin_corpus"
fail() { echo "FAIL: $*"; exit 1; }
for tool in latex dvipng gs montage convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done
rm -rf "$W" && mkdir -p "$W" || fail "scratch directory"

names=()
declare -A corpus
add() { names+=("$1"); corpus[$1]=$2; }
add quadratic 'x = \frac{-b \pm \sqrt{b^2 - 4ac}}{2a}'
add euler 'e^{i\pi} + 1 = 0'
add maxwell '\begin{align*}
\nabla \cdot \mathbf{E} &= \frac{\rho}{\varepsilon_0} \\
\nabla \cdot \mathbf{B} &= 0 \\
\nabla \times \mathbf{E} &= -\frac{\partial \mathbf{B}}{\partial t} \\
\nabla \times \mathbf{B} &= \mu_0 \mathbf{J} + \mu_0 \varepsilon_0 \frac{\partial \mathbf{E}}{\partial t}
\end{align*}'
add gauss '\int_{-\infty}^{\infty} e^{-x^2}\,dx = \sqrt{\pi}'
add taylor 'f(x) = \sum_{n=0}^{\infty} \frac{f^{(n)}(a)}{n!} (x-a)^n'
add stokes '\int_{\Sigma} (\nabla \times \mathbf{F}) \cdot d\mathbf{S} = \int_{\partial \Sigma} \mathbf{F} \cdot d\mathbf{r}'
add determinant '\det A = \begin{vmatrix} a & b \\ c & d \end{vmatrix} = ad - bc'
add binomial '\binom{n}{k} = \frac{n!}{k!\,(n-k)!}'
add bayes 'P(A \mid B) = \frac{P(B \mid A)\, P(A)}{P(B)}'
add schroedinger 'i \frac{h}{2\pi} \frac{\partial}{\partial t} \Psi(\mathbf{r},t) = \left[ -\frac{h^2}{8\pi^2 m} \nabla^2 + V(\mathbf{r},t) \right] \Psi(\mathbf{r},t)'
add cauchy 'f(a) = \frac{1}{2\pi i} \int_{\gamma} \frac{f(z)}{z-a}\,dz'
add rotation 'R_z(\theta) = \begin{pmatrix} \cos\theta & -\sin\theta & 0 \\ \sin\theta & \cos\theta & 0 \\ 0 & 0 & 1 \end{pmatrix}'
add derivative "f'(x) = \\lim_{h \\to 0} \\frac{f(x+h) - f(x)}{h}"
add basel '\sum_{n=1}^{\infty} \frac{1}{n^2} = \frac{\pi^2}{6}'
add fourier '\hat{f}(\xi) = \int_{-\infty}^{\infty} f(x)\, e^{-2\pi i x \xi}\,dx'
add absolute '|x| = \begin{cases} x & x \geq 0 \\ -x & x < 0 \end{cases}'
add product '\prod_{p} \frac{1}{1 - p^{-s}} = \sum_{n=1}^{\infty} \frac{1}{n^s}'

preamble='\documentclass{article}\usepackage{amsmath}\usepackage{amssymb}\pagestyle{empty}\begin{document}'
sheet=()
for id in "${names[@]}"; do
  tex=${corpus[$id]}
  err=$("$B" --latex "$tex" --eps "$W/$id.eps" --bmp "$W/$id.bmp" --bmp-res 150 --tex "$W/$id.out.tex" 2>&1) ||
    fail "$id: vurk2-batch: $err"
  for ext in eps bmp out.tex; do [ -s "$W/$id.$ext" ] || fail "$id: no $ext file"; done
  out=$(gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnggray -r150 -sOutputFile="$W/$id.eps.png" "$W/$id.eps" 2>&1) ||
    fail "$id: gs: $out"
  convert "$W/$id.bmp" "$W/$id.ours.png" || fail "$id: convert could not read the BMP"
  # What we write back compiles.
  { echo "$preamble"; grep -v '^%' "$W/$id.out.tex"; echo '\end{document}'; } >"$W/$id.back.tex"
  (cd "$W" && latex -interaction=nonstopmode -halt-on-error "$id.back.tex" >/dev/null 2>&1) ||
    fail "$id: latex rejects what we wrote back: $(grep -A3 '^!' "$W/$id.back.log" | head -5)"
  # What we write reads back to the same tree: written again, it is the same
  # text (blanks aside, which LaTeX ignores in math).
  err=$("$B" --latex-file "$W/$id.out.tex" --tex "$W/$id.again.tex" 2>&1) || fail "$id: reading our own LaTeX: $err"
  [ "$(grep -v '^%' "$W/$id.out.tex" | tr -d ' \n')" = "$(grep -v '^%' "$W/$id.again.tex" | tr -d ' \n')" ] ||
    fail "$id: written, read and written again, the LaTeX differs"
  # latex's own rendering of the text we read.
  case "$tex" in \\begin*) body=$tex ;; *) body="\\[ $tex \\]" ;; esac
  { echo "$preamble"; echo "$body"; echo '\end{document}'; } >"$W/$id.orig.tex"
  (cd "$W" && latex -interaction=nonstopmode -halt-on-error "$id.orig.tex" >/dev/null 2>&1) ||
    fail "$id: latex rejects the corpus text itself"
  dvipng -q -T tight -D 150 -o "$W/$id.latex.png" "$W/$id.orig.dvi" >/dev/null || fail "$id: dvipng"
  for side in ours latex; do
    label="$id: $([ $side = ours ] && echo vurk2-batch || echo latex)"
    convert "$W/$id.$side.png" -background white -gravity north -splice 0x22 -pointsize 14 \
      -annotate +0+3 "$label" "$W/$id.$side.labelled.png" || fail "$id: convert could not label"
    sheet+=("$W/$id.$side.labelled.png")
  done
done
montage "${sheet[@]}" -tile 2x -geometry '+16+10' -background white "$W/sheet.png" ||
  fail "montage could not make the contact sheet"
[ -s "$W/sheet.png" ] || fail "no contact sheet"

# Inputs replay in command-line order.
dump=$("$B" --keys a --latex '\beta' --keys c --dump -) || fail "order: exit status $?"
values=$(grep -o '"type":2,"font":[0-9]*,"size":[0-9]*,"value":[0-9]*' <<<"$dump" | sed 's/.*"value"://' | tr '\n' ' ')
[ "$values" = "97 98 99 " ] || fail "order: character values $values"

# A text that cannot be read: one line with its place, exit 1, nothing written.
err=$("$B" --latex 'a+\foo' --eps "$W/bad.eps" 2>&1)
[ $? -eq 1 ] || fail "bad text: exit status not 1"
[ "$err" = 'vurk2-batch: --latex: line 1, column 3: unknown command \foo' ] || fail "bad text: message '$err'"
[ -e "$W/bad.eps" ] && fail "bad text: an output was written"
printf 'x^{2}\n  + \\frac{1}{\n' >"$W/open.tex"
err=$("$B" --latex-file "$W/open.tex" --dump "$W/bad.json" 2>&1)
[ $? -eq 1 ] || fail "bad file: exit status not 1"
[ "$err" = 'vurk2-batch: --latex-file: line 2, column 13: unclosed {' ] || fail "bad file: message '$err'"
[ -e "$W/bad.json" ] && fail "bad file: a dump was written"
err=$("$B" --latex-file "$W/none.tex" 2>&1)
[ $? -eq 1 ] || fail "missing file: exit status not 1"
[ "$err" = "vurk2-batch: cannot read $W/none.tex: No such file or directory" ] || fail "missing file: message '$err'"
echo ok
