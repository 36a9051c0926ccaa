#!/usr/bin/env bash
# Minor page faults while playing, two builds of tools/player in turn: each run seeks (paused) to 5 s
# of the 640x360 numbered clip, plays 100 ms after the seek's picture at the "Normal" quality, and
# prints the whole process's minor faults (getrusage) from play to the 30th presented frame (the
# queue's first fill after the seek) and from the 60th to the 360th (the steady state). Under a
# virtual X server with a private PulseAudio daemon on a null sink, on pinned processors
# (llvmpipe's threads matched to two).
#
#     bash bench/playfaults.sh BEFORE_PLAYER AFTER_PLAYER [runs] [cpus]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
before="$1"
after="$2"
runs="${3:-3}"
cpus="${4:-2-3}"
work="$(mktemp -d)"
trap 'kill "${pulse_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=bench/playersandbox.sh
source "$here/bench/playersandbox.sh"
playersandbox_start
playersandbox_clips 20

one_run() {
  local name="$1" player="$2" start steady
  LP_NUM_THREADS=2 QT_QPA_PLATFORM=xcb taskset -c "$cpus" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$player" --media "$work/clip-640x360.mp4" --timecode --seconds 14 \
    --seek 5 --play-after-ms 100 --quality normal --csv "$work/player.csv" >"$work/out" 2>"$work/err" || true
  start=$(sed -n 's/^minor page faults from play to presented frame 30: \(.*\)$/\1/p' "$work/out")
  steady=$(sed -n 's/^minor page faults from presented frame \(.*\)$/\1/p' "$work/out")
  echo "  $name: play to frame 30: ${start:-?}; frames ${steady:-? (fewer than 360 presented)}"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cpus $cpus"
for run in $(seq "$runs"); do
  echo "run $run"
  one_run before "$before"
  one_run after "$after"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
