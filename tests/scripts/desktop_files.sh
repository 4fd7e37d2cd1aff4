#!/bin/bash
# Opening files in the desktop program under a window manager (openbox on
# Xvfb), driven with keys and mouse (xdotool) as a user would:
# - the Files menu's recent files: two formulas saved through the file
#   dialog are listed in $XDG_CONFIG_HOME/vurk2/recent (nothing is written
#   to the working directory); F9, Files and the entry's digit open one, with
#   "Save changes?" first when the formula has changes; a file that has gone
#   is reported and taken off the list.
# A missing tool or program fails.
set -u
build="${VURK2_BUILD_DIR:?}"
src="${VURK2_SOURCE_DIR:-.}"
xsession="$(cd "$src" && pwd)/tests/support/xsession.sh"
app="$build/shell/vurk2"
for tool in xvfb-run xdotool xprop; do
  command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -x "$app" ] || { echo "FAIL: vurk2 is not built"; exit 1; }
scratch="$build/test-scratch/desktop_files"
rm -rf "$scratch" && mkdir -p "$scratch/work" "$scratch/files"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}"
cd "$scratch/work" || exit 1

cat >session.sh <<'INNER'
set -u
. "$XSESSION"  # fail, poll, window, has_window, running, start; openbox runs
export XDG_CONFIG_HOME="$SCRATCH/config"
files="$SCRATCH/files"
title() { xdotool getwindowname "$main"; }
titled() { case "$(title)" in "$1 - "*) true ;; *) false ;; esac; }
# Answers the window of that name with the keys, once it has the focus.
answer() {
  xdotool windowactivate --sync "$(window "$1")"
  sleep 0.3
  xdotool key "${@:2}"
}
keys() { xdotool windowactivate --sync "$main"; sleep 0.2; xdotool key "$@"; }
# Saves the formula through the file dialog under the name.
save_as() {
  keys ctrl+s
  poll 10 has_window '^Save the formula$' || fail "Ctrl+S showed no file dialog"
  xdotool windowactivate --sync "$(window '^Save the formula$')"
  sleep 0.5
  xdotool type "$files/$1"
  xdotool key Return
  poll 10 titled "$1.vurk" || fail "saving $1 gave the title '$(title)'"
}
# Chooses recent entry n from the Files menu of the popup (F9).
recent() {
  keys F9
  sleep 0.5
  xdotool key f
  sleep 0.3
  xdotool key "$1"
}

start
xdotool windowactivate --sync "$main"

# 1. Two saves: both listed, newest first, beside the preferences.
xdotool type ab
save_as first
keys ctrl+n
xdotool type cd
save_as second
[ "$(cat "$XDG_CONFIG_HOME/vurk2/recent" 2>/dev/null)" = "$files/second.vurk
$files/first.vurk" ] || fail "the recent files are '$(cat "$XDG_CONFIG_HOME/vurk2/recent" 2>&1)'"
extra=$(ls -A | grep -v -e '^session.sh$' -e '^app.log$')
[ -z "$extra" ] || fail "files written to the working directory: $extra"

# 2. Entry 2 opens the first file (no changes: nothing asked); with a
# change, entry 2 (now the second file) asks first, and No opens it.
recent 2
poll 10 titled first.vurk || fail "recent entry 2 did not open first.vurk (title '$(title)')"
xdotool type x
recent 2
poll 10 has_window '^Unsaved changes$' || fail "a recent file with changes asked nothing"
answer '^Unsaved changes$' n
poll 10 titled second.vurk || fail "recent entry 2 after No did not open second.vurk (title '$(title)')"

# 3. A file that has gone: reported, taken off the list.
rm "$files/first.vurk"
recent 2
poll 10 has_window '^Load Error:$' || fail "a vanished recent file was not reported"
answer '^Load Error:$' Return
poll 10 eval '! has_window "^Load Error:\$"' || fail "the report did not close"
[ "$(cat "$XDG_CONFIG_HOME/vurk2/recent")" = "$files/second.vurk" ] ||
  fail "the vanished file stayed on the list: '$(cat "$XDG_CONFIG_HOME/vurk2/recent")'"
titled second.vurk || fail "the report changed the formula's file (title '$(title)')"

keys ctrl+q
poll 10 has_window '^You selected to quit' || fail "Quit asked nothing"
answer '^You selected to quit' y
poll 15 eval "! running" || fail "vurk2 still runs after Quit"
wait "$pid"; rc=$?; pid=
[ "$rc" = 0 ] || fail "vurk2 exited $rc ($(tail -3 app.log))"
exit 0
INNER

SCRATCH="$scratch" XSESSION="$xsession" APP="$app" timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash session.sh || exit 1
echo "vurk2 under openbox: recent files saved beside the preferences, opened from the menu with the question, a vanished one reported"
