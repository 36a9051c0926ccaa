#!/usr/bin/env bash
# The start of a 3-clip export, two builds and the ffmpeg program in turn: bench_exportclips
# `Ours/clips/3` of each build (a fresh process each) reports when its first frame was written and
# the stages before it (context made, media checked and the processor set up, writer open); the
# ffmpeg program makes the same three cuts with the benchmark's command line and `-frames:v 1`, a
# whole process timed from its start. Pinned processors, llvmpipe's threads matched; the load
# average is printed before every round.
#
#     bash bench/exportstart.sh BEFORE_BENCH_EXPORTCLIPS AFTER_BENCH_EXPORTCLIPS [runs] [cpus]
set -euo pipefail
before="$1"
after="$2"
runs="${3:-3}"
cpus="${4:-0-5}"
cores=$(($(taskset -c "$cpus" nproc)))
# The reference edit lives beside the project folder, as the benchmark itself expects it.
default_perf="$(cd "$(dirname "$0")/../.." && pwd)/shared/perf"
export KV_PERF_DIR="${KV_PERF_DIR:-$default_perf}" QT_QPA_PLATFORM=offscreen LP_NUM_THREADS=$cores
media="${TMPDIR:-/tmp}/kv-perf/media"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$KV_PERF_DIR/make_media.sh" "$media" >/dev/null
printf "file '%s/c1.mp4'\ninpoint 0\noutpoint 1\nfile '%s/c2.mp4'\ninpoint 0\noutpoint 1\nfile '%s/c3.mp4'\ninpoint 0\noutpoint 2\n" \
  "$media" "$media" "$media" >"$work/list.txt"

# The first frame written and the stages before it, in seconds from the export's start.
ours() {
  taskset -c "$cpus" "$1" --benchmark_filter='Ours/clips/3/' --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; c=json.load(sys.stdin)["benchmarks"][0]
print("first frame %.2f s (context %.2f, checked and set up %.2f, writer %.2f), whole %.2f s" % (c["start_s"], c["s_context"], c["s_init"], c["s_ready"], c["real_time"]))'
}

peer() {
  local start end
  start=$(date +%s.%N)
  taskset -c "$cpus" ffmpeg -v error -y -f concat -safe 0 -i "$work/list.txt" -s 1280x720 -r 30 -c:v libx264 \
    -preset veryfast -b:v 3870000 -pix_fmt yuv420p -c:a aac -b:a 192k -ar 48000 -frames:v 1 "$work/first.mp4"
  end=$(date +%s.%N)
  python3 -c "print('first frame %.2f s' % ($end - $start))"
}

echo "cpus $cpus"
for run in $(seq "$runs"); do
  echo "round $run, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "  before: $(ours "$before")"
  echo "  after:  $(ours "$after")"
  echo "  ffmpeg: $(peer)"
done
