#!/usr/bin/env bash
# Installs what is missing, builds Vurk/2 twice (normal, and with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVURK2_SANITIZE=ON -DVURK2_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
echo "== tests (normal build)"
ctest --test-dir build --output-on-failure -j"$jobs" || status=1
echo "== tests (sanitizer build)"
ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=1
exit $status
