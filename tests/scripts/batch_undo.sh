#!/bin/bash
# The batch converter's <undo>, <redo>, selection and clipboard tokens: keys
# undone give the dump of the shorter script (caret included); redo gives the
# longer one back; a cut run pasted back is the same formula; copy and paste
# doubles a structure; nothing to undo, redo, cut or paste beeps.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The dump of SCRIPT into FILE without its beep count; a failed run, an empty
# or foreign output fails the test (two empty dumps would compare equal).
dump() {
  "$B" --keys "$1" --dump "$2" 2>"$tmp/err" || fail "'$1': status $?: $(cat "$tmp/err")"
  grep -q '^{"resolution":.*"lines":\[{' "$2" || fail "'$1': not a dump: $(head -c 80 "$2")"
  sed -i 's/"beeps":[0-9]*,//' "$2"
}
same() {
  dump "$1" "$tmp/a.json"
  dump "$2" "$tmp/b.json"
  cmp -s "$tmp/a.json" "$tmp/b.json" || fail "'$1' does not dump as '$2'"
}

same 'x<F3>2<Right>+<F5>1<Right>2<undo><undo>' 'x<F3>2<Right>+<F5>'
same 'x<F3>2<Right>+<F5>1<Right>2<undo><undo><redo><redo>' 'x<F3>2<Right>+<F5>1<Right>2'
same 'ab<Enter>cd<undo><undo><undo>' 'ab'
same 'ab<Left><Left><Del><undo>' 'ab<Left><Left>'
# a cut run and its paste at the same place
same 'x<F5>1<Right>2<Right>y<S-Home><cut><paste>' 'x<F5>1<Right>2<Right>y'
# the whole formula copied with nothing selected, pasted: the line twice
same 'a<F3>2<Right><copy><paste>' 'a<F3>2<Right>a<F3>2<Right>'
# Backspace removes the selection; the undo of that is one step
same 'abc<S-Left><S-Left><BS>' 'a'
same 'abc<S-Left><S-Left><BS><undo>' 'abc<Left><Left>'
out=$("$B" --keys '<undo><redo><cut><paste>a<S-Right>' --dump -) || fail "beeps status"
grep -q '"beeps":5,' <<<"$out" || fail "expected five beeps: $out"
echo ok
