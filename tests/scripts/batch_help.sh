#!/bin/bash
# --help lists every option and key token, --version the version; both exit 0.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
help=$("$B" --help) || fail "--help status $?"
for word in --keys --markup --latex --latex-file --load --save --list --list-kind --resolution --font --paren --dump --eps --tex --mathml --bmp --bmp-res --png --png-res --png-background --svg --pdf --help --version \
  '<F1>' '<Left>' '<Del>' '<BS>' '<Enter>' '<C-Home>' '<C-End>' '<lt>' '<0xNN>' '<pal T I>' '<lim>' '<sum>' \
  '<prod>' '<root>' '<int>' '<paren C>' '<sparen C>' '<acc N>' '<iacc N>' '<matrix R C>' '<font N>' '<size N>' \
  '<macro N>' '<click X Y>' '<undo>' '<redo>' '<S-Left>' '<S-Right>' '<S-Home>' '<S-End>' '<cut>' '<copy>' '<paste>' '<\NAME>'; do
  grep -qF -- "$word" <<<"$help" || fail "--help lacks $word"
done
[ "$(head -1 <<<"$help")" = "Usage: vurk2-batch [options]" ] || fail "usage line"
version=$("$B" --version) || fail "--version status $?"
[[ "$version" =~ ^vurk2-batch\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version '$version'"
echo ok
