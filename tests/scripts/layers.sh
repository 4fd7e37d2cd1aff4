#!/usr/bin/env bash
# The core's folders form layers, each using only those below it:
#   platform <- formula <- display <- editor <- export, macros <- shell
# An #include running back up (or sideways between export and macros) fails
# this test; the link order of the per-folder libraries enforces the same for
# symbols. The Qt window half of platform/ may include only platform/.
set -euo pipefail
src=${VURK2_SOURCE_DIR:?}
declare -A allowed=(
  [platform]="platform"
  [formula]="platform formula"
  [display]="platform formula display"
  [editor]="platform formula display editor"
  [export]="platform formula display editor export"
  [macros]="platform formula display editor macros"
)
bad=0
for layer in "${!allowed[@]}"; do
  while IFS=: read -r file inc; do
    dir=${inc%%/*}
    if [[ " ${allowed[$layer]} " != *" $dir "* ]]; then
      echo "layer violation: $file includes $inc"
      bad=1
    fi
  done < <(cd "$src" && grep -rHo --include='*.cpp' --include='*.h' '#include "[^"]*"' "$layer" | sed 's/#include "\(.*\)"/\1/')
done
# Includes are written from the project root.
if (cd "$src" && grep -n '#include "\.\./' -r platform formula display editor export macros shell tests bench); then
  echo "relative include found"
  bad=1
fi
exit $bad
