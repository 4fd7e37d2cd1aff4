#!/bin/bash
# The LaTeX reader on formulas as lecture notes write them, written out here
# from standard material (analysis, linear algebra, probability, number
# theory, quantum mechanics), with the notes' own small preamble of macros
# (\R \Z \d \E \abs \norm \bra \ket ...) given by --latex-preamble. Every
# formula reads; latex compiles it with the same preamble (the corpus itself
# is sound LaTeX); what vurk2-batch writes back compiles too; and read again
# it gives the same tree (the dumps agree, layout and all).
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
W="$VURK2_BUILD_DIR/test-scratch/latexin_notes"
fail() { echo "FAIL: $*"; exit 1; }
command -v latex >/dev/null || fail "latex is not installed (scripts/install-deps.sh)"
[ -x "$B" ] || fail "vurk2-batch was not built"
rm -rf "$W" && mkdir -p "$W" || fail "scratch directory"

cat >"$W/macros.tex" <<'TEX'
\newcommand{\R}{\mathbb{R}}
\newcommand{\Z}{\mathbb{Z}}
\newcommand{\N}{\mathbb{N}}
\newcommand{\Q}{\mathbf{Q}}
\newcommand{\F}{\mathbf{F}}
\renewcommand{\d}{\mathrm{d}}
\newcommand{\E}{\mathbf{E}}
\renewcommand{\P}{\mathbf{P}}
\newcommand{\abs}[1]{\left|#1\right|}
\newcommand{\norm}[2][]{\left\|#2\right\|_{#1}}
\newcommand{\bra}[1]{\langle #1|}
\newcommand{\ket}[1]{|#1\rangle}
\newcommand{\braket}[2]{\langle #1|#2\rangle}
\newcommand{\inner}[2]{\langle #1, #2\rangle}
\newcommand{\eps}{\varepsilon}
\newcommand{\pd}[2]{\frac{\partial #1}{\partial #2}}
\DeclareMathOperator{\Var}{Var}
\DeclareMathOperator{\Cov}{Cov}
\DeclareMathOperator{\tr}{tr}
\DeclareMathOperator{\rank}{rank}
\DeclareMathOperator*{\argmax}{arg\,max}
TEX

formulas=()
add() { formulas+=("$1"); }
# analysis
add '\abs{x+y} \le \abs{x} + \abs{y}'
add '\lim_{n \to \infty} \left(1 + \frac{1}{n}\right)^n = e'
add '\forall \eps > 0 \; \exists \delta > 0 : \abs{x - a} < \delta \implies \abs{f(x) - f(a)} < \eps'
add '\int_a^b f(x)\,\d x = F(b) - F(a)'
add 'f(x) = \sum_{k=0}^{n} \frac{f^{(k)}(a)}{k!}(x-a)^k + R_n(x)'
add '\pd{u}{t} = \alpha \pd{^2 u}{x^2}'
add '\norm[2]{x} = \sqrt{\sum_{i=1}^{n} x_i^2}'
add '\int_0^{\infty} e^{-st} f(t)\,\d t'
add 'x \in \R^n'
add '\sum_{n=1}^{\infty} \frac{(-1)^{n+1}}{n} = \ln 2'
add '{1 \over 2} + {n \choose k}'
# linear algebra
add '\det(A - \lambda I) = 0'
add 'A = \begin{pmatrix} a_{11} & a_{12} \\ a_{21} & a_{22} \end{pmatrix}'
add '\rank A + \dim \ker A = n'
add '\tr(AB) = \tr(BA)'
add '\inner{u}{v} = \sum_{i=1}^{n} u_i \overline{v_i}'
add '\begin{vmatrix} 1 & x_1 \\ 1 & x_2 \end{vmatrix} = x_2 - x_1'
add '\mathbf{x}^{T} A \mathbf{x} \geq 0'
# probability
add '\Var(X) = \E[X^2] - (\E X)^2'
add '\Cov(X,Y) = \E\left[(X - \E X)(Y - \E Y)\right]'
add '\P(A \cup B) = \P(A) + \P(B) - \P(A \cap B)'
add 'f(x) = \frac{1}{\sigma\sqrt{2\pi}} e^{-\frac{(x-\mu)^2}{2\sigma^2}}'
add '\binom{n}{k} p^k (1-p)^{n-k}'
add '\hat{\theta} = \argmax_{\theta} L(\theta)'
# number theory and algebra
add 'a^{p-1} \equiv 1 \pmod{p}'
add '\gcd(a,b) = \gcd(b, a \bmod b)'
add '\Z/n\Z'
add '\phi(n) = n \prod_{p \mid n} \left(1 - \frac{1}{p}\right)'
add '\lfloor x \rfloor \le x < \lfloor x \rfloor + 1'
add 'G \cong H \iff \exists\, \varphi\colon G \to H'
# quantum mechanics
add '\braket{\psi}{\phi} = \int \psi^{*}(x) \phi(x)\,\d x'
add '\hat{H}\ket{\psi} = E\ket{\psi}'
add '\bra{\psi} \hat{A} \ket{\psi}'
# cases and aligned text
add '\abs{x} = \begin{cases} x & \text{if $x \ge 0$} \\ -x & \text{otherwise} \end{cases}'
add '\{ x \in \Q : x^2 < 2 \}'
# the constructs of older and newer notes
add '\begin{aligned} (a+b)^2 &= a^2 + 2ab + b^2 \\ &\geq 4ab \end{aligned}'
add 'x = \begin{gathered} a + b \\ \frac{c}{2} \end{gathered} + \frac{\begin{aligned} y &= z \end{aligned}}{2}'
add '\begin{array}{rcl} a & = & b \\ c & \le & d \end{array}'
add '\mathcal{L}(\theta) = \prod_{i=1}^{n} p(x_i \mid \theta)'
add '\tilde{x} \not\leq \widetilde{y} \quad \underline{z}'
add '\lvert x \rvert + \lVert v \rVert + \lceil t \rceil'
add '\norm{x} \le \left\lfloor \frac{n}{2} \right\rfloor + \left\langle \frac{a}{b} \right\rangle'
add '\left. \frac{\d f}{\d x} \right|_{x=0} = \lVert \frac{u}{v} \rVert'
add '\begin{Vmatrix} a & b \\ c & d \end{Vmatrix} = \left\lceil \frac{a}{b} \right\rceil'
add 'v = \begin{pmatrix} 1 & 0 & -1 \end{pmatrix}'
add '\operatorname{sgn}(x) = \begin{cases} 1 & x > 0 \\ -1 & x < 0 \end{cases}'
add 'f \colon A \hookrightarrow B, \quad a \mapsto f(a)'
add '\bigcup_{i \in I} A_i \subseteq \bigcap_{j} B_j'
add '\hbar \omega \cdots \ell'
add 'x_{1}, \ldots, x_{n} \in {\rm I\!R}'

head='\documentclass{article}\usepackage{amsmath}\usepackage{amssymb}\pagestyle{empty}'
compile() {  # the name of a .tex body in $W, with the macros or without
  local id=$1 macros=$2
  { echo "$head"; [ "$macros" = yes ] && cat "$W/macros.tex"; echo '\begin{document}'; cat "$W/$id.body"
    echo '\end{document}'; } >"$W/$id.tex"
  (cd "$W" && latex -interaction=nonstopmode -halt-on-error "$id.tex" >/dev/null 2>&1) ||
    fail "latex rejects $id.tex: $(grep -A3 '^!' "$W/$id.log" | head -5)"
}
n=0 compared=0
for f in "${formulas[@]}"; do
  n=$((n + 1))
  printf '\\[ %s \\]\n' "$f" >"$W/f$n.src.body"
  compile "f$n.src" yes
  err=$("$B" --latex-preamble "$W/macros.tex" --latex "$f" --tex "$W/f$n.out.tex" --dump "$W/f$n.json" 2>&1) ||
    fail "formula $n does not read: $err ($f)"
  [ -s "$W/f$n.json" ] && [ -s "$W/f$n.out.tex" ] || fail "formula $n: no output"
  grep -v '^%' "$W/f$n.out.tex" >"$W/f$n.back.body"
  [ -s "$W/f$n.back.body" ] || fail "formula $n: the LaTeX written is empty"
  compile "f$n.back" no
  err=$("$B" --latex-file "$W/f$n.out.tex" --dump "$W/f$n.again.json" 2>&1) || fail "formula $n: what we wrote does not read: $err"
  [ -s "$W/f$n.again.json" ] || fail "formula $n: no dump of what we wrote"
  cmp -s "$W/f$n.json" "$W/f$n.again.json" || fail "formula $n: written and read again, the tree differs ($f)"
  compared=$((compared + 1))
done
[ "$compared" = "$n" ] || fail "only $compared of $n formulas compared"
echo "$n formulas read, compiled, written, compiled and read back to the same tree"
echo ok
