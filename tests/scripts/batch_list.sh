#!/bin/bash
# Many formulas in one run (--list): every good line gives the same files as
# a single run of that line, numbered by the line through the name patterns;
# bad lines are reported as FILE:LINE: message and skipped, and the exit
# status says whether all lines succeeded. Bad patterns and option mixes are
# refused before anything is written. The BMPs are read back with ImageMagick.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
command -v identify >/dev/null || fail "ImageMagick's identify is not installed"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1

# ---- keys: good and bad lines, CRLF, an empty line ------------------------
# Lines 3, 5 and 8 are bad; line 6 is empty (the empty formula); line 7 ends
# in CR LF. The good lines cover a macro, a matrix with a click, fonts and
# sizes, brackets, a root and an integral.
{
  printf '%s\n' 'x<F3>2<Right>+<F5>1<Right>y'
  printf '%s\n' '<macro 17>'
  printf '%s\n' 'a<Esc>b'
  printf '%s\n' '<matrix 2 2>1<Right>2<Down>3<click 10 10>z'
  printf '%s\n' '<size 9>'
  printf '\n'
  printf '%s\r\n' '<font 4>a<size 2>b<paren (>c<Right><root>2<Right><int>'
  printf 'q\xffr\n'
  printf '%s' '<pal 1 0><sum>n'
} >list.txt
mkdir out
"$B" --list list.txt --bmp out/f%03d.bmp --eps out/f%03d.eps --tex out/f%03d.tex --dump out/d%d.json \
  --png out/f%03d.png 2>err.txt >/dev/null
status=$?
[ "$status" = 1 ] || fail "a list with bad lines: status $status, wanted 1"
cat >want_err.txt <<'EOF'
vurk2-batch: list.txt:3: unknown token <Esc> in --keys
vurk2-batch: list.txt:5: bad number '9' in <size 9>
vurk2-batch: list.txt:8: invalid UTF-8 in --keys
vurk2-batch: 3 of 9 formulas of list.txt failed
EOF
diff want_err.txt err.txt >/dev/null || fail "stderr of the list run: $(cat err.txt)"
want_files=""
for n in 1 2 4 6 7 9; do want_files+="d$n.json f$(printf %03d $n).bmp f$(printf %03d $n).eps f$(printf %03d $n).png f$(printf %03d $n).tex "; done
got_files=$(ls out | LC_ALL=C sort | tr '\n' ' ')
[ "$(tr ' ' '\n' <<<"$want_files" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ')" = "$got_files" ] || fail "files written: $got_files"

# Each good line alone, through --keys, writes the same bytes (the list's PNG
# pictures are drawn by the writer threads with faces of their own).
n=0
while IFS= read -r line || [ -n "$line" ]; do
  n=$((n + 1))
  case $n in 3 | 5 | 8) continue ;; esac
  line=${line%$'\r'}
  m=$(printf %03d $n)
  # Run in a directory of its own with the same relative names: the EPS
  # title holds the file name.
  mkdir -p "one$n/out"
  (cd "one$n" && "$B" --keys "$line" --bmp "out/f$m.bmp" --eps "out/f$m.eps" --tex "out/f$m.tex" \
    --dump "out/d$n.json" --png "out/f$m.png" 2>/dev/null) || fail "single run of line $n"
  for f in "f$m.bmp" "f$m.eps" "f$m.png" "f$m.tex" "d$n.json"; do
    cmp -s "one$n/out/$f" "out/$f" || fail "line $n: $f differs from a single run"
  done
done <list.txt
[ "$n" = 9 ] || fail "read $n lines of the list"
# The empty line is the empty formula.
grep -q '"nrOfItems":1,' out/d6.json || fail "line 6 is not the empty formula"
[ "$(identify -format '%m %z' out/f002.bmp)" = "BMP2 1" ] || fail "f002.bmp: $(identify -format '%m %z' out/f002.bmp)"

# ---- all good: status 0; flags, width, precision and %% in patterns ---------
printf '%s\n' 'a' 'b' 'c' >abc.txt
mkdir pat
"$B" --list abc.txt --tex 'pat/%%%-3d.tex' --bmp 'pat/b%+.2d.bmp' --eps 'pat/e% 5d.eps' --dump 'pat/%i' ||
  fail "an all-good list: status $?"
want=$(printf '%s\n' '%1  .tex' '%2  .tex' '%3  .tex' 1 2 3 b+01.bmp b+02.bmp b+03.bmp \
  'e    1.eps' 'e    2.eps' 'e    3.eps' | LC_ALL=C sort)
[ "$(ls pat | LC_ALL=C sort)" = "$want" ] || fail "pattern names: $(ls pat | tr '\n' '|')"
grep -q '"value":98' pat/2 || fail "formula 2 is not b"
# The names follow printf(1) for every flag, width and precision accepted.
for p in %d %i %5d %-5d %05d %-05d %+d %+05d '% d' '% 05d' %.3d %8.3d %-8.3d %08.3d %.0d %+-7.2i %064d; do
  rm -rf pf && mkdir pf
  "$B" --list abc.txt --tex "pf/t${p}x" || fail "pattern $p: status $?"
  want=$(for n in 1 2 3; do /usr/bin/printf "t${p}x\n" $n; done | LC_ALL=C sort)
  [ "$(ls pf | LC_ALL=C sort)" = "$want" ] || fail "pattern $p: $(ls pf | tr '\n' '|'), printf: $(tr '\n' '|' <<<"$want")"
done

# ---- files that cannot be written ------------------------------------------
# They are made behind the run: reported by line once all lines are done, the
# other files written, a line counted once; two outputs of one line to the
# same name leave the one written last.
mkdir -p wf/2.bmp
"$B" --list abc.txt --bmp wf/%d.bmp --tex wf/%d.tex --eps wf/%d.same --tex wf/%d.same 2>wf.err >/dev/null
status=$?
[ "$status" = 1 ] || fail "a list with an unwritable file: status $status, wanted 1"
printf '%s\n' 'vurk2-batch: abc.txt:2: cannot write wf/2.bmp: Is a directory' \
  'vurk2-batch: 1 of 3 formulas of abc.txt failed' >want_wf.txt
diff want_wf.txt wf.err >/dev/null || fail "stderr of the unwritable run: $(cat wf.err)"
for n in 1 3; do identify wf/$n.bmp >/dev/null 2>&1 || fail "wf/$n.bmp not written"; done
for n in 1 2 3; do
  cmp -s wf/$n.tex wf/$n.same || fail "wf/$n.same is not the output written last"
done

# ---- markup lines ---------------------------------------------------------
printf '%s\n' 'x^2' '\frac{1}{2}' >markup.txt
mkdir mk
"$B" --list markup.txt --list-kind markup --dump mk/d%d.json 2>/dev/null
for n in 1 2; do
  "$B" --markup "$(sed -n ${n}p markup.txt)" --dump "mk/one$n.json" 2>/dev/null
  cmp -s "mk/one$n.json" "mk/d$n.json" || fail "markup line $n differs from a single --markup run"
done

# ---- LaTeX lines ----------------------------------------------------------
printf '%s\n' 'x_{1}^{2}+\frac{a}{b}' '\sqrt[3]{\alpha}' '\frac{1' >latex.txt
mkdir lx
status=0
"$B" --list latex.txt --list-kind latex --dump lx/d%d.json 2>lx/err || status=$?
[[ $status -eq 1 ]] || fail "a list with a bad LaTeX line exits $status"
grep -q '^vurk2-batch: latex.txt:3: ' lx/err || fail "the bad LaTeX line is not reported by its number: $(cat lx/err)"
[[ ! -e lx/d3.json ]] || fail "the bad LaTeX line was written"
for n in 1 2; do
  "$B" --latex "$(sed -n ${n}p latex.txt)" --dump "lx/one$n.json" 2>/dev/null
  cmp -s "lx/one$n.json" "lx/d$n.json" || fail "LaTeX line $n differs from a single --latex run"
done

# ---- refused before anything runs -----------------------------------------
# expect STATUS "STDERR" ARGS...: nothing may be written into refused/.
mkdir refused
expect() {
  local status=$1 err=$2
  shift 2
  "$B" "$@" 2>err.txt >/dev/null
  local got=$?
  [ "$got" = "$status" ] || fail "$*: status $got, wanted $status"
  [ "$(cat err.txt)" = "$err" ] || fail "$*: stderr '$(cat err.txt)', wanted '$err'"
  [ -z "$(ls refused)" ] || fail "$*: wrote $(ls refused)"
}
expect 1 "vurk2-batch: bad name pattern 'refused/f.bmp' for --bmp: it must hold exactly one %d" \
  --list abc.txt --bmp refused/f.bmp
expect 1 "vurk2-batch: bad name pattern 'refused/%d-%d' for --eps: it must hold exactly one %d" \
  --list abc.txt --eps 'refused/%d-%d'
expect 1 "vurk2-batch: bad name pattern 'refused/%s%d' for --tex: only %d (with flags, width and precision) and %% may follow a %" \
  --list abc.txt --tex 'refused/%s%d'
expect 1 "vurk2-batch: bad name pattern 'refused/%n' for --dump: only %d (with flags, width and precision) and %% may follow a %" \
  --list abc.txt --dump 'refused/%n'
expect 1 "vurk2-batch: bad name pattern 'refused/%*d' for --bmp: only %d (with flags, width and precision) and %% may follow a %" \
  --list abc.txt --bmp 'refused/%*d'
expect 1 "vurk2-batch: bad name pattern 'refused/%d%' for --bmp: only %d (with flags, width and precision) and %% may follow a %" \
  --list abc.txt --bmp 'refused/%d%'
expect 1 "vurk2-batch: bad name pattern 'refused/%0100d' for --bmp: width or precision above 64" \
  --list abc.txt --bmp 'refused/%0100d'
expect 1 "vurk2-batch: bad name pattern 'refused/%%d' for --bmp: it must hold exactly one %d" \
  --list abc.txt --bmp 'refused/%%d'
# A good pattern before a bad one: still nothing written.
expect 1 "vurk2-batch: bad name pattern 'refused/x' for --eps: it must hold exactly one %d" \
  --list abc.txt --bmp 'refused/%d.bmp' --eps refused/x
expect 2 "vurk2-batch: --list cannot be combined with --keys, --markup, --latex or --load
Try 'vurk2-batch --help' for more information." --list abc.txt --keys a --bmp 'refused/%d'
expect 1 "vurk2-batch: unknown list kind 'tex' for --list-kind (keys, markup or latex)" --list abc.txt --list-kind tex
expect 1 "vurk2-batch: cannot read refused/none.txt: No such file or directory" --list refused/none.txt --bmp 'refused/%d'

# The writer threads come from the process's CPU set, one core left for the
# drawing: under taskset -c 0 one writer, under -c 0-3 three (strace counts
# the threads made).
command -v strace >/dev/null && command -v taskset >/dev/null || fail "strace or taskset is missing"
[ "$(nproc --all)" -ge 4 ] || fail "fewer than four cores: the CPU set test needs four"
for i in $(seq 1 40); do echo "x<F3>$i"; done >cpus.txt
mkdir -p cpus
for row in "0 1" "0-3 3"; do
  set -- $row
  for o in --png --bmp; do
    # (the leak checker of the sanitizer build cannot run under strace)
    ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=clone,clone3 -o cpus.trace taskset -c "$1" "$B" --list cpus.txt "$o" "cpus/f%02d" ||
      fail "taskset -c $1 $o: status $?"
    [ "$(ls cpus | wc -l)" = 40 ] || fail "taskset -c $1 $o: $(ls cpus | wc -l) files"
    threads=$(grep -c clone cpus.trace)
    [ "$threads" = "$2" ] || fail "taskset -c $1 $o: $threads threads started, wanted $2"
    rm -f cpus/*
  done
done
echo ok
