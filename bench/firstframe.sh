#!/usr/bin/env bash
# How long the preview makes the user wait for a picture, beside the ffmpeg program decoding the same
# picture: tools/player, under a virtual X server with a private PulseAudio daemon on a null sink,
# seeks (paused) to 5 s of a clip and times the picture of that position, then plays from there and
# times the first frame presented, the first new picture and the clock's first move (with what the
# sound device held at the start, which the clock waits out); the ffmpeg program decodes the first
# frame of the clip, and the frame at 5 s, each as a whole process (start-up included). On 2
# processors and on 6 (taskset, llvmpipe's threads matched), for clips of three sizes (640x360,
# 1280x720, 1920x1080, 30 frames a second, x264 with a key frame every second, each frame carrying
# its number in a strip of boxes that the tool reads back).
#
#     bash bench/firstframe.sh [build folder] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build}}"
runs="${2:-3}"
work="$(mktemp -d)"
trap 'kill "${pulse_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=bench/playersandbox.sh
source "$here/bench/playersandbox.sh"
playersandbox_start
playersandbox_clips 10

# Milliseconds of wall time of one ffmpeg process decoding one frame (from the position given).
ffmpeg_ms() {
  local start ms
  start=$(date +%s%N)
  taskset -c "$cpus" ffmpeg -v error "$@" -frames:v 1 -f null - >/dev/null 2>&1
  ms=$((($(date +%s%N) - start) / 1000000))
  echo "$ms"
}

first=0
[ "$(nproc)" -ge 8 ] && first=2
# On a shared machine: KV_BENCH_FIRST_CPU=6 KV_BENCH_CORES=2 keeps to cores 6 and 7.
first="${KV_BENCH_FIRST_CPU:-$first}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for cores in ${KV_BENCH_CORES:-2 6}; do
  cpus="$first-$((first + cores - 1))"
  for size in 640x360 1280x720 1920x1080; do
    media="$work/clip-$size.mp4"
    echo "== $cores cores ($cpus), $size clip"
    for run in $(seq "$runs"); do
      KV_PLAY_START_LOG=1 LP_NUM_THREADS=$cores QT_QPA_PLATFORM=xcb taskset -c "$cpus" \
        xvfb-run -a -s "-screen 0 1280x800x24" "$build/tools/player" --media "$media" --timecode --seconds 2 \
        --seek 5 --quality normal --csv "$work/player.csv" >"$work/out" 2>"$work/err" || true
      seek=$(sed -n 's/.*came \([-0-9]*\) ms after the seek.*/\1/p' "$work/out")
      play=$(sed -n 's/first frame presented \([-0-9]*\) ms after play, first new picture \([-0-9]*\) ms.*/\1 \2/p' "$work/out")
      moved=$(sed -n 's/clock first moved \([-0-9]*\) ms after play.*/\1/p' "$work/out")
      held=$(sed -n 's/.*sink latency at the start; ms \([-0-9]*\).*/\1/p' "$work/err" | head -1)
      echo "  run $run: tools/player: seek to 5 s ${seek:-?} ms; after play: first frame ${play% *} ms, first new picture ${play#* } ms," \
        "clock moved ${moved:-?} ms (the sink held ${held:-?} ms at the start);" \
        "ffmpeg: first frame $(ffmpeg_ms -i "$media") ms, frame at 5 s $(ffmpeg_ms -ss 5 -i "$media") ms"
    done
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
