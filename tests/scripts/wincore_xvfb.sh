#!/bin/bash
# The window layer's tests on a real X server (Xvfb with openbox managing
# the windows): the same binary as on the offscreen platform, plus the
# clipboard read back by xclip from another process. A missing xvfb-run,
# window manager or test binary is a failure.
set -u
bin="${VURK2_BUILD_DIR:?}/tests/test_wincore"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "FAIL: xvfb-run is not installed (scripts/install-deps.sh)"
  exit 1
fi
if [ ! -x "$bin" ]; then
  echo "FAIL: no $bin (the desktop program is not built)"
  exit 1
fi
# the X platform loads system libraries whose leaks the sanitizer build must not report
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=${VURK2_SOURCE_DIR:-.}/tests/lsan.supp:print_suppressions=0}"
xsession="$(cd "${VURK2_SOURCE_DIR:-.}" && pwd)/tests/support/xsession.sh"
BIN="$bin" XSESSION="$xsession" exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c '. "$XSESSION" && env QT_QPA_PLATFORM=xcb "$BIN" --gtest_brief=1'
