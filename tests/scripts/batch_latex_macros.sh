#!/bin/bash
# vurk2-batch and the user's macros: --latex-preamble takes a document's
# preamble as it is (packages, page setup, text-mode and @ commands passed
# over), for --latex and for --list-kind latex alike; --latex-lenient reads
# what it can and lists the rest on stderr; recursion ends with its message;
# aligned equations are laid out right and left by turns;
# a missing preamble file is an error. Every check needs the exit status and
# the text it expects: an empty output or a failing converter fails it.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
W="$VURK2_BUILD_DIR/test-scratch/batch_latex_macros"
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$B" ] || fail "vurk2-batch was not built"
rm -rf "$W" && mkdir -p "$W" || fail "scratch directory"

# The formula line of a LaTeX export.
formula() { grep -v '^%' "$1" | tr -d ' \n'; }

cat >"$W/preamble.tex" <<'TEX'
\documentclass[11pt]{article}
\usepackage{amsmath,amssymb}
\usepackage[margin=2cm]{geometry}
\title{Lecture notes}\author{Someone}
\setlength{\parskip}{1ex}
\makeatletter
\renewcommand\@seccntformat[1]{\csname the#1\endcsname.\quad}
\makeatother
\newtheorem{lemma}{Lemma}
\newcommand{\abs}[1]{\left|#1\right|}
\DeclareMathOperator{\Var}{Var}
\newcommand{\E}[1][X]{\mathbf{E}\left[#1\right]}
\begin{document}
\newcommand{\late}{1}
TEX

# --latex with the preamble's macros.
err=$("$B" --latex-preamble "$W/preamble.tex" --latex '\abs{x}+\Var(y)=\E' --tex "$W/one.tex" 2>&1) ||
  fail "--latex with a preamble: exit $?: $err"
[ -z "$err" ] || fail "--latex with a preamble said: $err"
[ "$(formula "$W/one.tex")" = '\[\left|x\right|+\mathrm{Var}(y)=\mathbf{E}\left[X\right]\]' ] ||
  fail "--latex with a preamble wrote: $(formula "$W/one.tex")"

# --list-kind latex takes it too.
printf '%s\n' '\abs{a}' '\E[Y]' >"$W/list.txt"
err=$("$B" --latex-preamble "$W/preamble.tex" --list "$W/list.txt" --list-kind latex --tex "$W/l%d.tex" 2>&1) ||
  fail "--list-kind latex with a preamble: exit $?: $err"
[ "$(formula "$W/l1.tex")" = '\[\left|a\right|\]' ] || fail "list line 1 wrote: $(formula "$W/l1.tex")"
[ "$(formula "$W/l2.tex")" = '\[\mathbf{E}\left[Y\right]\]' ] || fail "list line 2 wrote: $(formula "$W/l2.tex")"

# What the preamble defines after \begin{document} is not taken.
err=$("$B" --latex-preamble "$W/preamble.tex" --latex '\late' --tex "$W/late.tex" 2>&1)
[ $? = 1 ] || fail "a macro after \\begin{document} was taken"
[ "$err" = 'vurk2-batch: --latex: line 1, column 1: unknown command \late' ] || fail "after \\begin{document}: $err"
[ ! -e "$W/late.tex" ] || fail "a refused text wrote its output"

# --latex-lenient: read what can be read, list the rest on stderr.
err=$("$B" --latex-lenient --latex 'a+\foo+\frac{1}{2' --tex "$W/lenient.tex" 2>&1) ||
  fail "--latex-lenient: exit $?: $err"
expect='vurk2-batch: --latex: read as plain text: line 1, column 3: unknown command \foo
vurk2-batch: --latex: read as plain text: line 1, column 16: unclosed {'
[ "$err" = "$expect" ] || fail "--latex-lenient listed: $err"
[ "$(formula "$W/lenient.tex")" = '\[a+\backslash\mathrm{foo}+\frac{1}{2}\]' ] ||
  fail "--latex-lenient wrote: $(formula "$W/lenient.tex")"
# the same text read strictly is refused
err=$("$B" --latex 'a+\foo' --tex "$W/strict.tex" 2>&1)
[ $? = 1 ] || fail "strict reading took an unknown command"
[ "$err" = 'vurk2-batch: --latex: line 1, column 3: unknown command \foo' ] || fail "strict: $err"

# A macro that calls itself.
err=$("$B" --latex '\def\a{x\a y}\a' --tex "$W/rec.tex" 2>&1)
[ $? = 1 ] || fail "a recursive macro was read"
[ "$err" = 'vurk2-batch: --latex: line 1, column 14: macro \a nested deeper than 100 levels' ] ||
  fail "recursion: $err"

# Aligned equations: the right edges of the first column meet, the second
# column starts there.
command -v python3 >/dev/null || fail "python3 is not installed"
"$B" --latex '\begin{align*} a &= b + c \\ d + e &= f \end{align*}' --dump "$W/aligned.json" 2>&1 ||
  fail "aligned equations: exit $?"
python3 - "$W/aligned.json" <<'PY' || fail "aligned equations are not aligned"
import json, sys
m = json.load(open(sys.argv[1]))["lines"][0]["items"][0]
c = m["cells"]
assert m["type"] == 7 and m["accent"] == 1, m
ends = {c[0]["xpos"] + c[0]["width"], c[1]["xpos"] + c[1]["width"]}
assert len(ends) == 1 and c[0]["width"] != c[1]["width"], c
assert c[2]["xpos"] == c[3]["xpos"] == ends.pop(), c
PY

# A preamble file that is not there.
err=$("$B" --latex-preamble "$W/none.tex" --latex 'x' --tex "$W/none.out" 2>&1)
[ $? = 1 ] || fail "a missing preamble file was not an error"
case "$err" in *"cannot read $W/none.tex"*) ;; *) fail "missing preamble: $err" ;; esac
echo ok
