#!/bin/bash
# The script tests can fail: every test script that drives the batch
# converter is run against two broken ones, one that exits 3 and one that
# exits 0 having printed and written nothing, and each must fail (a non-zero
# status, within its time). A script that passes against either checks
# nothing of the converter's output.
set -u
src="${VURK2_SOURCE_DIR:?}"
fail() { echo "FAIL: $*"; exit 1; }
command -v timeout >/dev/null || fail "timeout (coreutils) is missing"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for kind in exit3 silent; do
  mkdir -p "$tmp/$kind/shell"
  case $kind in
    exit3) printf '#!/bin/sh\nexit 3\n' ;;
    silent) printf '#!/bin/sh\nexit 0\n' ;;
  esac >"$tmp/$kind/shell/vurk2-batch"
  chmod +x "$tmp/$kind/shell/vurk2-batch"
  # A plain build as far as the scripts ask, so that none of them stops early
  # as not applicable to a sanitizer build.
  echo 'VURK2_SANITIZE:BOOL=OFF' >"$tmp/$kind/CMakeCache.txt"
done
checked=0
for script in "$src"/tests/scripts/*.sh; do
  name=$(basename "$script")
  [ "$name" = broken_converter.sh ] && continue
  grep -q 'shell/vurk2-batch' "$script" || continue
  for kind in exit3 silent; do
    (cd "$tmp" && VURK2_BUILD_DIR="$tmp/$kind" timeout 120 bash "$script") >"$tmp/out" 2>&1
    status=$?
    [ $status != 0 ] || fail "$name passes against a converter that $([ $kind = exit3 ] && echo exits 3 || echo writes nothing): $(tail -3 "$tmp/out")"
    [ $status != 124 ] || fail "$name hangs against the $kind converter"
  done
  checked=$((checked + 1))
done
[ $checked -ge 10 ] || fail "only $checked scripts drive the converter: the glob found too few"
echo "ok ($checked scripts)"
