#!/bin/bash
# The file writer and reader when memory runs out: under a sweep of address
# space limits, --save of a large formula made from LaTeX and --load of a
# large file either succeed (a file that loads again) or end with status 1,
# the message "not enough memory" and nothing written; never a signal; and the
# largest file loads within a bound that a reader holding a JSON value of the
# whole text exceeds. The
# sanitizer build reserves terabytes of address space up front, so the limits
# mean nothing there: this test belongs to the plain build only.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$B" ] || fail "no batch converter at $B"
# The converter must work at all, in either build, before anything is skipped.
[ -n "$("$B" --latex 'x' --tex - 2>/dev/null)" ] || fail "the converter writes no LaTeX for x"
if grep -q '^VURK2_SANITIZE:BOOL=ON' "$VURK2_BUILD_DIR/CMakeCache.txt"; then
  echo "sanitizer build: address space limits do not apply"
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 -c "print('+'.join('x_{%d}' % i for i in range(9000)))" >"$tmp/sum.tex"
"$B" --latex-file "$tmp/sum.tex" --save "$tmp/big.vurk" || fail "no large file to load"
[ "$(stat -c %s "$tmp/big.vurk")" -gt 5000000 ] || fail "the large file is too small to matter"

failed=0 written=0
for limit in $(seq 30000 5000 110000); do
  for run in save load eps; do
    out="$tmp/out-$run"
    rm -f "$out"
    case $run in
      save) args=(--latex-file "$tmp/sum.tex" --save "$out") ;;
      load) args=(--load "$tmp/big.vurk" --save "$out") ;;
      eps) args=(--load "$tmp/big.vurk" --eps "$out") ;;
    esac
    (ulimit -v $limit; exec "$B" "${args[@]}") >/dev/null 2>"$tmp/err"
    status=$?
    case $status in
      0)
        [ -s "$out" ] || fail "$run at $limit KB: status 0 and no file"
        "$B" --load "$out" --dump /dev/null || fail "$run at $limit KB: the file written does not load"
        written=$((written + 1)) ;;
      1)
        grep -q 'not enough memory' "$tmp/err" || fail "$run at $limit KB: status 1 with: $(cat "$tmp/err")"
        [ ! -e "$out" ] || fail "$run at $limit KB: a file was written"
        [ -z "$(ls "$tmp" | grep -v -E '^(sum\.tex|big\.vurk|err|out-[a-z]+)$')" ] || fail "$run at $limit KB: stray files: $(ls "$tmp")"
        failed=$((failed + 1)) ;;
      *) fail "$run at $limit KB: status $status: $(cat "$tmp/err")" ;;
    esac
  done
done
# The sweep must reach both ends, or it tested nothing.
[ $failed -gt 0 ] && [ $written -gt 0 ] || fail "the sweep did not cross the limit: $failed refused, $written written"

# The reader builds the tree as it parses, without a JSON value of the whole
# text: the largest file a formula can have (100,000 items, 12 MB) loads in
# 90 MB of address space (a value of the text first needed about 130 MB).
row=$(head -c 999 /dev/zero | tr '\0' x)
k=$row
for _ in $(seq 99); do k="$k<Enter>$row"; done
"$B" --keys "$k" --save "$tmp/largest.vurk" || fail "the largest formula was not saved"
(ulimit -v 90000; exec "$B" --load "$tmp/largest.vurk" --dump "$tmp/largest.json") 2>"$tmp/err" ||
  fail "the largest file does not load in 90 MB: $(cat "$tmp/err")"
[ "$(grep -o '"type":' "$tmp/largest.json" | wc -l)" = 100000 ] || fail "the largest file loaded with another count of items"
echo ok
