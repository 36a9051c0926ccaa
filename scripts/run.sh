#!/usr/bin/env bash
# Installs what is missing, builds the editor in release mode and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$here/build-release}"

bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target kelvaron-video-editor
exec "$build/app/kelvaron-video-editor" "$@"
