#!/bin/bash
# The libFuzzer targets (tests/fuzz): built with clang in their own build
# directory, each run first on its regression inputs (tests/fuzz/regress/
# <target>, inputs that once failed) and its seed corpus, then fuzzed for a
# bounded time (VURK2_FUZZ_SECONDS, default 25) from a copy of the corpus. A
# crash, leak, sanitizer report or timeout fails the test and names the
# input; copy that input into tests/fuzz/regress/<target>/ with the fix.
set -u
src="${VURK2_SOURCE_DIR:?}"
build="${VURK2_BUILD_DIR:?}/fuzz-build"
seconds="${VURK2_FUZZ_SECONDS:-25}"
fail() { echo "FAIL: $*"; exit 1; }
command -v clang++ >/dev/null || fail "clang++ is missing (Debian package clang, scripts/install-deps.sh)"

CXX=clang++ cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVURK2_FUZZ=ON -DVURK2_SHELL=OFF \
  -DVURK2_TESTS=OFF -DVURK2_BENCH=OFF >"$build.configure.log" 2>&1 || fail "configure: $(tail -20 "$build.configure.log")"
cmake --build "$build" -j"$(nproc)" >"$build.build.log" 2>&1 || fail "build: $(grep -m5 error "$build.build.log")"

scratch="$build/runs"
rm -rf "$scratch" && mkdir -p "$scratch"
export TMPDIR="$scratch"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$src/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in keys markup latex prefs; do
  bin="$build/tests/fuzz/fuzz_$target"
  [ -x "$bin" ] || fail "fuzz_$target was not built"
  seeds="$src/tests/fuzz/corpus/$target"
  regress="$src/tests/fuzz/regress/$target"
  work="$scratch/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  # Regression inputs and seeds, each run once.
  inputs=("$seeds"/*)
  for f in "$regress"/*; do [ -f "$f" ] && inputs+=("$f"); done
  "$bin" -timeout=20 -rss_limit_mb=4096 "${inputs[@]}" >"$work/replay.log" 2>&1 ||
    fail "fuzz_$target fails on a kept input: $(grep -m1 -E 'Running:|ERROR|error' "$work/replay.log"; tail -30 "$work/replay.log")"
  cp "$seeds"/* "$work/corpus/"
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/fuzz.log" 2>&1
  st=$?
  found=$(ls "$work/artifacts")
  if [ "$st" != 0 ] || [ -n "$found" ]; then
    tail -40 "$work/fuzz.log"
    fail "fuzz_$target found a failing input: $work/artifacts/$found (copy it into tests/fuzz/regress/$target/)"
  fi
  echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/fuzz.log" | grep -o '[0-9]*$') runs, no finding"
done
echo ok
