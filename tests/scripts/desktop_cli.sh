#!/bin/bash
# The two programs' command lines as a user meets them: vurk2 --help and
# --version print and exit without opening a window; vurk2 with DISPLAY naming
# a server that is not there says so in one line naming vurk2-batch and exits
# 1, as without any display; vurk2-batch without arguments prints its usage
# and exits 2, and with a font family that cannot be loaded exits 1.
set -u
build="${VURK2_BUILD_DIR:?}"
app="$build/shell/vurk2"
batch="$build/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$app" ] && [ -x "$batch" ] || fail "vurk2 or vurk2-batch is not built"
scratch=$(mktemp -d "$build/desktop_cli.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
export XDG_CONFIG_HOME="$scratch/config"

# --help and --version: printed, status 0, and no window (with a display set
# that cannot be opened, opening one would fail with status 1).
for opt in --help --version; do
  out=$(DISPLAY=:nowhere timeout 10 "$app" $opt 2>err.txt); rc=$?
  [ "$rc" = 0 ] || fail "vurk2 $opt exited $rc ($(cat err.txt))"
  [ ! -s err.txt ] || fail "vurk2 $opt wrote to standard error: $(cat err.txt)"
  case $opt in
    --help) [ "$(head -1 <<<"$out")" = "Usage: vurk2 [--config FILE] [--no-placeholders]" ] || fail "help begins '$(head -1 <<<"$out")'"
            for w in --config --no-placeholders --help --version vurk2-batch; do grep -qF -- "$w" <<<"$out" || fail "--help lacks $w"; done ;;
    --version) [[ "$out" =~ ^vurk2\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version '$out'" ;;
  esac
done
[ ! -e config ] || fail "--help or --version touched the configuration directory"
out=$(timeout 10 "$app" --config 2>&1); rc=$?
[ "$rc" = 2 ] || fail "vurk2 --config without a file exited $rc"
grep -qF "option '--config' needs a file name" <<<"$out" || fail "--config without a file said '$out'"

# An unknown option or a stray argument: the usage on standard error,
# status 2, no window (Qt's own options, such as -platform, pass).
for arg in --bogus -bogus stray; do
  out=$(DISPLAY=:nowhere timeout 10 "$app" $arg 2>err.txt); rc=$?
  [ "$rc" = 2 ] || fail "vurk2 $arg exited $rc"
  [ -z "$out" ] || fail "vurk2 $arg wrote to standard output: $out"
  grep -q "^vurk2: \(unknown option\|unexpected argument\) '$arg'\$" err.txt || fail "vurk2 $arg said: $(head -1 err.txt)"
  grep -qx 'Usage: vurk2 \[--config FILE\] \[--no-placeholders\]' err.txt || fail "vurk2 $arg printed no usage"
done

# A display number with no server behind it (no socket, nothing listening).
n=97
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
for env in "DISPLAY=:$n" "DISPLAY=" ; do
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $env timeout 20 "$app" >out.txt 2>err.txt; rc=$?
  [ "$rc" = 1 ] || fail "vurk2 with $env exited $rc: $(cat err.txt)"
  [ "$(wc -l <err.txt)" = 1 ] || fail "vurk2 with $env said more than one line: $(cat err.txt)"
  grep -q '^vurk2: .*display.*vurk2-batch$' err.txt || fail "vurk2 with $env said '$(cat err.txt)'"
  [ ! -s out.txt ] || fail "vurk2 with $env wrote to standard output"
done
[ ! -e vurk2.cfg ] || fail "a start without a display wrote vurk2.cfg"

# vurk2-batch without arguments: the usage on standard error, status 2.
"$batch" >out.txt 2>err.txt; rc=$?
[ "$rc" = 2 ] || fail "vurk2-batch without arguments exited $rc"
[ "$(head -1 err.txt)" = "Usage: vurk2-batch [options]" ] || fail "no usage: '$(head -1 err.txt)'"
[ ! -s out.txt ] || fail "the usage went to standard output"

# A font family that cannot be loaded: its message and status 1 (the outputs
# are written with the fallback face, the notice in the dump).
"$batch" --font NoSuchFont --keys x --dump out.json >out.txt 2>err.txt; rc=$?
[ "$rc" = 1 ] || fail "vurk2-batch --font NoSuchFont exited $rc"
grep -qxF "vurk2-batch: the font family 'NoSuchFont' cannot be loaded" err.txt || fail "font message: $(cat err.txt)"
grep -qF '"text":"24.NoSuchFont"' out.json || fail "the dump lacks the font notice"
# The default family still works.
"$batch" --keys x --dump ok.json 2>err.txt || fail "the default font fails: $(cat err.txt)"
echo "vurk2 --help/--version print and exit; no display server: one line, status 1; vurk2-batch usage 2, bad font 1"
