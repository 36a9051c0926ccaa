#!/usr/bin/env bash
# The first frame after play, two builds of tools/player in turn: each run seeks (paused) to 5 s of
# the 640x360 numbered clip, presses play a set time after the picture of the seek came, and prints
# how long after play the first frame was presented, with the engine's own steps from the play
# request (KV_PLAY_START_LOG): the frames queued at play and when the clock started. Under a
# virtual X server with a private PulseAudio daemon on a null sink, on two pinned processors
# (taskset, llvmpipe's threads matched).
#
#     bash bench/playstart.sh BEFORE_PLAYER AFTER_PLAYER [runs] [ms from the picture to play] [cpus]
#
# With KV_PLAYSTART_LOGS set to a folder, each run's output and engine steps are kept there
# (before-1.out, before-1.err, ...).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
before="$1"
after="$2"
runs="${3:-10}"
playAfterMs="${4:-500}"
cpus="${5:-2-3}"
work="$(mktemp -d)"
trap 'kill "${pulse_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=bench/playersandbox.sh
source "$here/bench/playersandbox.sh"
playersandbox_start
playersandbox_clips 10

one_run() {
  local name="$1" player="$2" run="$3" first queued started
  KV_PLAY_START_LOG=1 LP_NUM_THREADS=2 QT_QPA_PLATFORM=xcb taskset -c "$cpus" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$player" --media "$work/clip-640x360.mp4" --timecode --seconds 2 \
    --seek 5 --play-after-ms "$playAfterMs" --quality normal --csv "$work/player.csv" >"$work/out" 2>"$work/err" ||
    true
  first=$(sed -n 's/first frame presented \([-0-9]*\) ms after play.*/\1/p' "$work/out")
  queued=$(sed -n 's/.*frame cache playing; frames queued[^0-9]*\([0-9]*\).*/\1/p' "$work/err" | head -1)
  started=$(grep -m1 'clock starting' "$work/err" | sed 's/^[^0-9]*//' || true)
  if [ -n "${KV_PLAYSTART_LOGS:-}" ]; then
    mkdir -p "$KV_PLAYSTART_LOGS"
    cp "$work/out" "$KV_PLAYSTART_LOGS/$name-$run.out"
    cp "$work/err" "$KV_PLAYSTART_LOGS/$name-$run.err"
  fi
  echo "  $name: first frame ${first:-?} ms after play; queued at play ${queued:-?}; clock start: ${started:-?}"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cpus $cpus; play ${playAfterMs} ms after the picture"
for run in $(seq "$runs"); do
  echo "run $run"
  one_run before "$before" "$run"
  one_run after "$after" "$run"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
