#!/bin/bash
# Bad input to the batch converter: a one-line error, the exit status, and no
# output file at all.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# expect STATUS "STDERR" ARGS...: runs with outputs into $tmp, checks that none exists.
expect() {
  local status=$1 err=$2
  shift 2
  "$B" "$@" --dump "$tmp/out.json" --eps "$tmp/out.eps" 2>"$tmp/err" >/dev/null
  local got=$?
  [ "$got" = "$status" ] || fail "$*: status $got, wanted $status"
  [ "$(cat "$tmp/err")" = "$err" ] || fail "$*: stderr '$(cat "$tmp/err")', wanted '$err'"
  [ ! -e "$tmp/out.json" ] && [ ! -e "$tmp/out.eps" ] || fail "$*: output written"
  [ "$(ls "$tmp")" = "err" ] || fail "$*: left $(ls "$tmp")"
}

expect 1 "vurk2-batch: unknown token <Esc> in --keys" --keys 'ab<Esc>'
expect 1 "vurk2-batch: unterminated token in --keys: <F5" --keys 'x<F5'
expect 1 "vurk2-batch: bad number '7' in <size 7>" --keys '<size 7>x'
expect 1 "vurk2-batch: bad number 'x' in <pal 1 x>" --keys '<pal 1 x>'
expect 1 "vurk2-batch: bad number '0xZZ' in <0xZZ>" --keys '<0xZZ>'
expect 1 "vurk2-batch: wrong number of arguments in <matrix 2>" --keys '<matrix 2>'
expect 1 "vurk2-batch: bad number '18' in <macro 18>" --keys '<macro 18>'
expect 1 "vurk2-batch: character U+20AC in --keys is not in Latin-1" --keys 'a€<pal 1 €>'
expect 1 "vurk2-batch: unknown command <\\nosuch> in --keys" --keys 'a<\nosuch>'
expect 1 "vurk2-batch: unknown command <\\fr> in --keys" --keys '<\fr>'
expect 1 "vurk2-batch: bad number '200' for --resolution (100, 150 or 300)" --resolution 200
expect 1 "vurk2-batch: bad number '72' for --bmp-res (100, 150 or 300)" --bmp-res 72
expect 2 "vurk2-batch: unknown option '--colour'
Try 'vurk2-batch --help' for more information." --colour
"$B" --paren --keys 2>"$tmp/err"
[ $? = 2 ] || fail "missing argument status"
[ "$(cat "$tmp/err")" = "vurk2-batch: option '--keys' needs an argument
Try 'vurk2-batch --help' for more information." ] || fail "missing argument: $(cat "$tmp/err")"

# An output that cannot be written: the box, the error, status 1, no file.
"$B" --keys 'x' --eps "$tmp/no/such/dir/x.eps" 2>"$tmp/err"
[ $? = 1 ] || fail "unwritable eps status"
[ "$(cat "$tmp/err")" = "Save Error: Unable to open file !!
$tmp/no/such/dir/x.eps: No such file or directory
vurk2-batch: $tmp/no/such/dir/x.eps was not written" ] || fail "unwritable eps: $(cat "$tmp/err")"
"$B" --keys 'x' --dump "$tmp/no/such/dir/x.json" 2>"$tmp/err"
[ $? = 1 ] || fail "unwritable dump status"
[ "$(cat "$tmp/err")" = "vurk2-batch: cannot write $tmp/no/such/dir/x.json: No such file or directory" ] ||
  fail "unwritable dump: $(cat "$tmp/err")"
[ "$(ls "$tmp")" = "err" ] || fail "left $(ls "$tmp")"
echo ok
