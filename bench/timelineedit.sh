#!/usr/bin/env bash
# Runs bench_timelineedit with every case and size in a process of its own, on one core: a case run
# after others is laid out in the heap their projects left, which changed the cost of the same edit up
# to three times. With several binaries (a before and an after build), each case and size runs in each
# binary in turn, so that a change of the machine's load falls on both alike.
#
#     bash bench/timelineedit.sh [binary...]
#
# KV_BENCH_CORE (5), KV_BENCH_ROUNDS (1), KV_BENCH_CASES and KV_BENCH_SIZES (1000 2500 5000) choose
# the core, the rounds and what runs; the binary defaults to the Release build's. One line a run: the
# case, the scenes, the binary, CPU and wall milliseconds per operation, iterations, and the load
# average when the run ended.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -eq 0 ]; then
  set -- "${KV_BUILD_DIR:-$here/build-bench}/bench/bench_timelineedit"
fi
core="${KV_BENCH_CORE:-5}"
rounds="${KV_BENCH_ROUNDS:-1}"
read -r -a cases <<<"${KV_BENCH_CASES:-sceneSplit sceneDuplicate sceneMove transitionChange durationChange transitionForAll}"
read -r -a sizes <<<"${KV_BENCH_SIZES:-1000 2500 5000}"
export QT_QPA_PLATFORM=offscreen

index=0
for binary in "$@"; do
  index=$((index + 1))
  echo "#$index: $binary"
done
printf '%-6s %-17s %6s %-10s %9s %9s %7s %s\n' round case scenes binary cpu_ms real_ms iters load
for round in $(seq 1 "$rounds"); do
  for name in "${cases[@]}"; do
    for scenes in "${sizes[@]}"; do
      index=0
      for binary in "$@"; do
        index=$((index + 1))
        # CSV: name,iterations,real_time,cpu_time,time_unit,...,error_occurred,error_message
        line="$(taskset -c "$core" "$binary" --benchmark_filter="^${name}/${scenes}\$" \
          --benchmark_format=csv 2>/dev/null | grep "^\"${name}/${scenes}\"," || true)"
        load="$(cut -d' ' -f1 /proc/loadavg)"
        if [ -z "$line" ]; then
          printf '%-6s %-17s %6s %-10s %s\n' "$round" "$name" "$scenes" "#$index" "no result" >&2
          exit 1
        fi
        IFS=, read -r _ iterations real cpu unit rest <<<"$line"
        case "$rest" in *true*) echo "$name/$scenes in $binary: $rest" >&2; exit 1 ;; esac
        [ "$unit" = ms ] || { echo "unexpected unit $unit" >&2; exit 1; }
        printf '%-6s %-17s %6s %-10s %9.3f %9.3f %7s %s\n' "$round" "$name" "$scenes" "#$index" "$cpu" "$real" \
          "$iterations" "$load"
      done
    done
  done
done
