#!/usr/bin/env bash
# Installs what is missing, builds Vurk/2 and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [[ -x build/shell/vurk2 ]]; then
  exec build/shell/vurk2 "$@"
fi
echo "The desktop editor is not built yet; the batch converter is build/shell/vurk2-batch."
exec build/shell/vurk2-batch --help
