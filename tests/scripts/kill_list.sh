#!/bin/bash
# kill -9 in the middle of a --list run: new targets are written unnamed and
# linked in place, so an empty directory gets nothing but whole outputs.
# A replacement must pass through a name before its rename over the old file
# (the system has no other atomic replace): killed in that moment it can
# leave one, and it says whose it is, NAME.vurk2-PID-N.tmp with the killed
# process's id; nothing else is left, nor in the font cache. Twenty trials,
# killed at times spread over the run, alternately into an empty directory
# and over the files of a finished run.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$B" ] || fail "no batch converter at $B"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CACHE_HOME="$tmp/cache"
for i in $(seq 1 400); do echo "x<F3>$i<Right>+<F5>a<Right>b$i"; done >"$tmp/list"
outs() { echo --eps "$1/f%04d.eps" --png "$1/f%04d.png" --save "$1/f%04d.vurk" --dump "$1/f%04d.json"; }

# A whole run, for its length and as the files the odd trials replace.
mkdir "$tmp/full"
start=$(date +%s%N)
"$B" --list "$tmp/list" $(outs "$tmp/full") || fail "the whole run: status $?"
ms=$((($(date +%s%N) - start) / 1000000))
[ "$(ls "$tmp/full" | wc -l)" = 1600 ] || fail "the whole run wrote $(ls "$tmp/full" | wc -l) files"
[ $ms -gt 20 ] || fail "the run is too short to be killed in its middle ($ms ms)"

stray() { ls -A "$1" | grep -v -E '^f[0-9]{4}\.(eps|png|vurk|json)$'; }
for trial in $(seq 1 20); do
  d="$tmp/t$trial"
  if ((trial % 2)); then cp -a "$tmp/full" "$d"; else mkdir "$d"; fi
  "$B" --list "$tmp/list" $(outs "$d") 2>/dev/null &
  pid=$!
  sleep "$(awk -v t=$trial -v ms=$ms 'BEGIN { printf "%.3f", ms * t / 21 / 1000 }')"
  kill -9 $pid 2>/dev/null
  wait $pid 2>/dev/null
  if ((trial % 2)); then
    left=$(stray "$d" | grep -v -E "^f[0-9]{4}\.(eps|png|vurk|json)\.vurk2-$pid-[0-9]+\.tmp\$")
  else
    left=$(stray "$d")
  fi
  [ -z "$left" ] || fail "trial $trial: left $(head -3 <<<"$left" | tr '\n' ' ')"
  [ -z "$(ls -A "$XDG_CACHE_HOME/vurk2" 2>/dev/null | grep -v '^fonts-')" ] ||
    fail "trial $trial: left in the font cache: $(ls -A "$XDG_CACHE_HOME/vurk2")"
  rm -rf "$d"
done
echo ok
