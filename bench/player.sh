#!/usr/bin/env bash
# Plays a clip to its end in real time through the preview engine (tools/player) at the "Normal"
# preview quality (960x540 frames), and the same file with ffplay in a window of that size, each
# under a virtual X server with a private PulseAudio daemon on a null sink, on 2 processors and on
# 6 (taskset, with llvmpipe's threads matched), for clips of three sizes (640x360, 1280x720,
# 1920x1080, 30 frames a second, each frame carrying its number in a strip of boxes that the tool
# reads back from the presented picture). Prints, per run, the processor time per second of
# playback (of the whole process, and while playing only), and for tools/player what it presented:
# frames shown per second of wall time and of document time, the gap between the playback clock and
# the media time of the picture on screen, frames presented past the document's end, and how long
# after play the first frame and the first new picture came. Both programs run inside one session
# bus (dbus-run-session), as on a user's desktop: under a bare X server without one, Qt's D-Bus
# clients start dbus-launch, which no desktop does (KV_PLAYER_NO_BUS=1 runs without it).
#
#     bash bench/player.sh [build folder] [seconds]
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${KV_PLAYER_NO_BUS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build}}"
seconds="${2:-10}"
work="$(mktemp -d)"
trap 'kill "${pulse_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=bench/playersandbox.sh
source "$here/bench/playersandbox.sh"
playersandbox_start
playersandbox_clips "$seconds"

summary() {
  python3 - "$1" "$2" <<'EOF'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
print("  " + open(sys.argv[2]).read().strip().replace("\n", "\n  "))
if len(rows) < 2:
    print("  no frames"); sys.exit()
wall = float(rows[-1]["wall_ms"]) - float(rows[0]["wall_ms"])
media = [float(r["media_ms"]) for r in rows if r["media_ms"]]
span = (media[-1] - media[0]) if len(media) > 1 else 0.0
gaps = sorted(abs(float(r["clock_minus_frame_ms"])) for r in rows)
ahead = sum(1 for r in rows if float(r["clock_minus_frame_ms"]) < -0.5)
print("  frames %d: %.1f shown per wall second, %.1f per document second; |clock - media time| mean %.1f ms, "
      "p95 %.1f ms, max %.1f ms; %d shown before their time" % (
    len(rows), (len(rows) - 1) * 1000.0 / wall, (len(media) - 1) * 1000.0 / span if span else 0.0,
    sum(gaps) / len(gaps), gaps[int(len(gaps) * 0.95)], gaps[-1], ahead))
EOF
}

cpu_per_second() {
  awk -v s="$seconds" '{ printf "  whole process: cpu %.2f s per second of playback (user %.1f s, system %.1f s)\n", ($1 + $2) / s, $1, $2 }' "$1"
}

# ffplay's processor time while it plays: a run of the whole clip less a run of its first 2 s, over
# the seconds between, so that starting the program counts for neither (tools/player measures its
# own from play to stop).
ffplay_cpu() {
  local media="$1" t
  for t in 2 "$seconds"; do
    taskset -c "$cpus" xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/time -f "%U %S" -o "$work/time-$t" \
      ffplay -v error -autoexit -x 960 -y 540 -t "$t" "$media" >/dev/null 2>&1 || true
  done
  cpu_per_second "$work/time-$seconds"
  paste "$work/time-2" "$work/time-$seconds" | awk -v s="$seconds" \
    '{ printf "  while playing: %.2f s per second\n", (($3 + $4) - ($1 + $2)) / (s - 2) }'
}

# Cores 0 and 1 are left to whatever else the machine runs (CI keeps them), where there are enough.
# KV_PLAYER_FIRST_CPU, KV_PLAYER_CORES and KV_PLAYER_SIZES pick other processors, counts and clips.
first=0
[ "$(nproc)" -ge 8 ] && first=2
first="${KV_PLAYER_FIRST_CPU:-$first}"
for cores in ${KV_PLAYER_CORES:-2 6}; do
  cpus="$first-$((first + cores - 1))"
  for size in ${KV_PLAYER_SIZES:-640x360 1280x720 1920x1080}; do
    media="$work/clip-$size.mp4"
    echo "== $cores cores ($cpus), $size clip: tools/player, quality normal"
    LP_NUM_THREADS=$cores QT_QPA_PLATFORM=xcb taskset -c "$cpus" \
      xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/time -f "%U %S" -o "$work/time" \
      "$build/tools/player" --media "$media" --timecode --seconds "$((seconds + 5))" --quality normal \
      --csv "$work/player.csv" >"$work/out" 2>/dev/null
    cpu_per_second "$work/time"
    summary "$work/player.csv" "$work/out"
    echo "== $cores cores ($cpus), $size clip: ffplay at 960x540"
    ffplay_cpu "$media"
  done
done
