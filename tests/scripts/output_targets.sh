#!/bin/bash
# Output targets by kind, for every text output of the batch converter (EPS,
# LaTeX, the dump): a regular file is replaced with its mode kept, a symlink is
# followed, a device or FIFO is written in place with its write errors
# reported, "-" is standard output, and a target that cannot be opened gives
# the message text, the file and the system's reason. Device nodes are made
# with mknod in a scratch directory; the read-only directory is tried as an
# unprivileged user, for whom its permissions hold.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$B" ] || fail "no batch converter at $B"
[ "$(id -u)" = 0 ] || fail "needs root for mknod and the unprivileged run (run as root, as CI does)"
command -v setpriv >/dev/null || fail "setpriv (util-linux) is missing"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"

# Each output option with the message its failure gives: MSG_open/MSG_write
# PATH REASON print the expected standard error.
opts=(--eps --tex --dump)
expect_open() { # OPT PATH REASON
  case $1 in
    --dump) printf 'vurk2-batch: cannot write %s: %s' "$2" "$3" ;;
    *) printf 'Save Error: Unable to open file !!\n%s: %s\nvurk2-batch: %s was not written' "$2" "$3" "$2" ;;
  esac
}
expect_write() { # OPT PATH REASON
  case $1 in
    --dump) printf 'vurk2-batch: cannot write %s: %s' "$2" "$3" ;;
    *) printf 'Save Error: Unable to write file !! The file was not saved.\n%s: %s\nvurk2-batch: %s was not written' "$2" "$3" "$2" ;;
  esac
}
# What each option writes first, to recognise its output.
head_of() {
  case $1 in
    --eps) echo '%!PS-Adobe-3.0 EPSF-3.0' ;;
    --tex) echo '%' ;;
    --dump) echo '{"resolution":100,' ;;
  esac
}
run() { "$B" --keys 'x+1' "$@" 2>"$tmp/err"; }
ok_run() { run "$@" >/dev/null || fail "$*: status $?: $(cat "$tmp/err")"; [ ! -s "$tmp/err" ] || fail "$*: stderr $(cat "$tmp/err")"; }
first_line_is() { [ "$(head -c ${#2} "$1")" = "$2" ] || fail "$1 does not start with '$2': $(head -c 60 "$1")"; }
# A temporary name of mkstemp's kind or of the writers' own.
no_temp_left() { [ -z "$(ls -A "$1" | grep -E '\.[A-Za-z0-9]{6}$|\.vurk2-[0-9]+-[0-9]+\.tmp$')" ] || fail "temporary file left in $1: $(ls -A "$1")"; }

for o in "${opts[@]}"; do
  id=${o#--}
  d="$tmp/$id"
  mkdir "$d"
  want=$(head_of "$o")

  # regular: replaced, mode and content
  printf 'old\n' >"$d/reg"
  chmod 640 "$d/reg"
  ok_run "$o" "$d/reg"
  first_line_is "$d/reg" "$want"
  [ "$(stat -c %a "$d/reg")" = 640 ] || fail "$o regular: mode $(stat -c %a "$d/reg"), wanted 640"
  no_temp_left "$d"

  # new file: the usual mode of a new file
  (umask 022 && ok_run "$o" "$d/new")
  [ "$(stat -c %a "$d/new")" = 644 ] || fail "$o new file: mode $(stat -c %a "$d/new")"

  # symlink: still a link, its target replaced with its mode kept
  printf 'old\n' >"$d/target"
  chmod 600 "$d/target"
  ln -s target "$d/link"
  ok_run "$o" "$d/link"
  [ -L "$d/link" ] || fail "$o symlink replaced by a file"
  first_line_is "$d/target" "$want"
  [ "$(stat -c %a "$d/target")" = 600 ] || fail "$o symlink target: mode $(stat -c %a "$d/target")"

  # dangling symlink: the link stays and its target is created
  ln -s "$d/sub/../made" "$d/dangling"
  mkdir "$d/sub"
  ok_run "$o" "$d/dangling"
  [ -L "$d/dangling" ] || fail "$o dangling symlink replaced by a file"
  first_line_is "$d/made" "$want"

  # a chain of two links, the second relative to its own directory
  ln -s sub/hop "$d/chain"
  ln -s ../chained "$d/sub/hop"
  ok_run "$o" "$d/chain"
  [ -L "$d/chain" ] && [ -L "$d/sub/hop" ] || fail "$o link chain replaced"
  first_line_is "$d/chained" "$want"

  # directory: refused, left alone
  mkdir "$d/dir"
  run "$o" "$d/dir" && fail "$o directory accepted"
  [ "$(cat "$tmp/err")" = "$(expect_open "$o" "$d/dir" "Is a directory")" ] || fail "$o directory: $(cat "$tmp/err")"
  [ -z "$(ls -A "$d/dir")" ] || fail "$o directory: written into"

  # FIFO: written in place to its reader
  mkfifo "$d/fifo"
  cat "$d/fifo" >"$d/fifo.out" &
  reader=$!
  ok_run "$o" "$d/fifo"
  wait "$reader"
  [ -p "$d/fifo" ] || fail "$o FIFO replaced"
  first_line_is "$d/fifo.out" "$want"

  # a null device: written, still the device
  mknod "$d/null" c 1 3
  ok_run "$o" "$d/null"
  [ -c "$d/null" ] || fail "$o null device replaced by $(stat -c %F "$d/null")"

  # a full device: the write error is reported
  mknod "$d/full" c 1 7
  run "$o" "$d/full" && fail "$o full device accepted"
  [ "$(cat "$tmp/err")" = "$(expect_write "$o" "$d/full" "No space left on device")" ] ||
    fail "$o full device: $(cat "$tmp/err")"
  [ -c "$d/full" ] || fail "$o full device replaced"

  # missing directory
  run "$o" "$d/missing/x" && fail "$o missing directory accepted"
  [ "$(cat "$tmp/err")" = "$(expect_open "$o" "$d/missing/x" "No such file or directory")" ] ||
    fail "$o missing directory: $(cat "$tmp/err")"

  # "-": standard output
  run "$o" - >"$d/stdout" || fail "$o -: status $?: $(cat "$tmp/err")"
  first_line_is "$d/stdout" "$want"
  [ ! -e "$d/-" ] && [ ! -e ./- ] || fail "$o -: a file named - was written"

  # read-only directory, as an unprivileged user
  mkdir -m 555 "$d/ro"
  mkdir -m 777 "$d/cache"
  XDG_CACHE_HOME="$d/cache" HOME="$d/cache" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$B" --keys 'x' "$o" "$d/ro/x" 2>"$tmp/err" >/dev/null && fail "$o read-only directory accepted"
  [ "$(cat "$tmp/err")" = "$(expect_open "$o" "$d/ro/x" "Permission denied")" ] ||
    fail "$o read-only directory: $(cat "$tmp/err")"
  [ -z "$(ls -A "$d/ro")" ] || fail "$o read-only directory: written into"

  # a write-protected file in the user's own directory: refused as cp refuses
  # it (the directory would allow a rename over it), the file left as it was
  mkdir "$d/own"
  printf 'old\n' >"$d/own/ro"
  printf 'new\n' >"$d/own/src"
  chmod 444 "$d/own/ro"
  chown -R nobody:nogroup "$d/own"
  XDG_CACHE_HOME="$d/cache" HOME="$d/cache" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$B" --keys 'x' "$o" "$d/own/ro" 2>"$tmp/err" >/dev/null && fail "$o write-protected file replaced"
  [ "$(cat "$tmp/err")" = "$(expect_open "$o" "$d/own/ro" "Permission denied")" ] ||
    fail "$o write-protected file: $(cat "$tmp/err")"
  [ "$(cat "$d/own/ro")" = old ] && [ "$(stat -c %a "$d/own/ro")" = 444 ] || fail "$o write-protected file changed"
  [ "$(ls -A "$d/own")" = "$(printf 'ro\nsrc')" ] || fail "$o write-protected file: stray files $(ls -A "$d/own")"
  cp_err=$(setpriv --reuid=nobody --regid=nogroup --clear-groups cp "$d/own/src" "$d/own/ro" 2>&1)
  grep -q 'Permission denied' <<<"$cp_err" || fail "cp does not refuse the write-protected file here: $cp_err"
done
echo ok
