#!/bin/bash
# The batch converter's JSON dump of the worked example (x, F3, 2, Right, +,
# F5, 1, Right, 2): the tree in document order, the cursor before the
# denominator's end item, no beeps, no messages; beeps and messages counted.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$B" --keys 'x<F3>2<Right>+<F5>1<Right>2' --dump -) || fail "exit status $?"
[ "$(grep -o '"type":[0-9]*' <<<"$out" | cut -d: -f2 | tr '\n' ' ')" = "2 16 2 0 2 4 2 2 2 2 0 " ] ||
  fail "item types: $out"
[ "$(grep -o '"value":[0-9]*' <<<"$out" | cut -d: -f2 | tr '\n' ' ')" = "120 0 50 0 43 0 49 0 50 0 0 " ] ||
  fail "item values: $out"
grep -q '^{"resolution":100,"formelSize":{"cx":[0-9]*,"cy":[0-9]*},"currentFont":0,"currentSize":0,"accent":0,"beeps":0,"messages":\[\],"lines":\[' <<<"$out" ||
  fail "header: $out"
[ "$(grep -o '"current":true' <<<"$out" | wc -l)" = 2 ] || fail "current marks: $out"
# the current line is the denominator, the current item its end item
grep -q '"current":true,"items":\[{"type":2,"font":0,"size":0,"value":50,[^{]*"current":false,"ptr1":null,"ptr2":null,"ptr3":null},{"type":2,"font":0,"size":0,"value":0,[^{]*"current":true' <<<"$out" ||
  fail "cursor: $out"
# superscript line at size 2, fraction with its bar
grep -q '"type":16,.*"ptr1":{[^[]*"items":\[{"type":2,"font":0,"size":2,"value":50' <<<"$out" || fail "superscript: $out"
grep -q '"type":4,"font":0,"size":0,"value":0,"accent":0,"parentes":1,' <<<"$out" || fail "fraction: $out"
command -v python3 >/dev/null || fail "python3 is not installed"
python3 -c 'import json,sys; json.loads(sys.stdin.read())' <<<"$out" || fail "not JSON"

# A matrix dumps its cells in chain order instead of ptr1/ptr2.
out=$("$B" --keys '<matrix 2 2>a' --dump -) || fail "matrix exit status"
grep -q '"type":7,"font":0,"size":0,"value":2,"accent":0,"parentes":2,[^{]*"cells":\[{' <<<"$out" || fail "matrix: $out"
[ "$(grep -o '"nrOfItems"' <<<"$out" | wc -l)" = 5 ] || fail "matrix lines: $out"

# Beeps are counted; F1 and F9 show nothing; message boxes go to stderr.
out=$("$B" --keys '<Left><Right><F1><F9><F1><matrix 1 1>' --dump - 2>err.txt) || fail "beeps exit status"
grep -q '"beeps":3,"messages":\[\]' <<<"$out" || fail "beeps: $out"
[ ! -s err.txt ] || fail "unexpected messages: $(cat err.txt)"
rm -f err.txt

# The dump file is written whole.
tmp=$(mktemp -d)
(umask 022 && "$B" --keys 'ab' --dump "$tmp/f.json") || fail "dump to file"
[ "$(ls "$tmp")" = "f.json" ] || fail "dump left $(ls "$tmp")"
[ "$(stat -c %a "$tmp/f.json")" = 644 ] || fail "dump mode $(stat -c %a "$tmp/f.json")"
grep -q '"value":97' "$tmp/f.json" || fail "dump file content"
rm -rf "$tmp"
echo ok
