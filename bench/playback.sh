#!/usr/bin/env bash
# Runs bench_playback on 2 cores and on 8 (taskset), llvmpipe's threads matched to the cores; each
# count is a process of its own, as llvmpipe reads its thread count once.
#
#     bash bench/playback.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build-bench}}"
export QT_QPA_PLATFORM=offscreen
for cores in 2 8; do
  echo "== $cores cores"
  LP_NUM_THREADS=$cores taskset -c "0-$((cores - 1))" "$build/bench/bench_playback"
done
