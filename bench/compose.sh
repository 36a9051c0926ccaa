#!/usr/bin/env bash
# Runs bench_compose with llvmpipe and the ffmpeg program on 2 and on 8 threads (llvmpipe reads
# its thread count once per process, so each count is a process of its own), then bench_transitions on 8.
#
#     bash bench/compose.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build-bench}}"
export QT_QPA_PLATFORM=offscreen
for threads in 2 8; do
  echo "== $threads threads"
  LP_NUM_THREADS=$threads KV_BENCH_THREADS=$threads "$build/bench/bench_compose" \
    --benchmark_filter='BM_ComposeDocument|BM_FfmpegComparableEdit'
done
echo "== transitions, 8 threads"
LP_NUM_THREADS=8 "$build/bench/bench_transitions"
