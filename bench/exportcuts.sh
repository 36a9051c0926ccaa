#!/usr/bin/env bash
# Exports of many short cuts and a short export beside the ffmpeg program, in alternating pairs: for
# each case the peer, then ours, each a fresh process of bench_exportclips pinned to the same
# processors (the peer runs as its child and inherits them), llvmpipe's threads matched.
#   short  2 s of one reference clip at 1080p (Peer/ffmpegShort, Ours/short)
#   <n>    n one-second clips, each of its own file, at 1080p (Peer/ffmpegCuts/<n>, Ours/cuts/<n>)
# Per pair: wall and CPU seconds, peak resident memory (ours: the export's, from a reset of the
# process's peak just before it; the peer: its whole process), minor page faults, and ours over the
# peer's. The load average is printed before every pair.
#
#     bash bench/exportcuts.sh BENCH_EXPORTCLIPS [rounds] [cpus] [cases]
set -euo pipefail
bench="$1"
rounds="${2:-2}"
cpus="${3:-0-3}"
cases="${4:-short 3 30 300}"
cores=$(($(taskset -c "$cpus" nproc)))
export QT_QPA_PLATFORM=offscreen LP_NUM_THREADS=$cores

# One benchmark in a fresh process: "wall cpu peak faults" of its single run.
run() {
  taskset -c "$cpus" "$bench" --benchmark_filter="^$1/" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys
c=json.load(sys.stdin)["benchmarks"][0]
if "error_message" in c: print("error", c["error_message"]); sys.exit(0)
print("%.3f %.3f %.1f %.0f" % (c["real_time"], c["cpu_s"], c["peakMB"], c["faultsPerFrame"] * c["fps"] * c["real_time"]))'
}

echo "cpus $cpus ($cores), rounds $rounds"
printf '%-6s %-5s | %-27s | %-27s | %s\n' case round "ffmpeg: wall cpu peak faults" "ours: wall cpu peak faults" "ratios wall cpu peak"
for round in $(seq "$rounds"); do
  for c in $cases; do
    if [ "$c" = short ]; then peer="Peer/ffmpegShort/0" ours="Ours/short/0"; else peer="Peer/ffmpegCuts/$c" ours="Ours/cuts/$c"; fi
    load=$(cut -d' ' -f1 /proc/loadavg)
    p=$(run "$peer")
    o=$(run "$ours")
    ratios=$(python3 -c 'import sys
p=[float(x) for x in sys.argv[1].split()]; o=[float(x) for x in sys.argv[2].split()]
print("%.2f %.2f %.2f" % (o[0]/p[0], o[1]/p[1], o[2]/p[2]))' "$p" "$o" 2>/dev/null || echo "-")
    printf '%-6s %-5s | %-27s | %-27s | %s (load %s)\n' "$c" "$round" "$p" "$o" "$ratios" "$load"
  done
done
