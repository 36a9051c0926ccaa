#!/usr/bin/env bash
# Plays one clip in real time through the preview engine (tools/player) at the three preview
# qualities, and the same file with ffplay in a window of the same size, each under a virtual X
# server with a private PulseAudio daemon on a null sink. Prints, per run, the processor time spent
# per second of playback, and for tools/player what its CSV of presented frames says: frames shown
# per second, and the gap between the playback clock and the picture on screen.
#
#     bash bench/player.sh [build folder] [seconds]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build}}"
seconds="${2:-10}"
work="$(mktemp -d)"
trap 'kill "${pulse_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse-state"
mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
  -L "module-null-sink sink_name=bench_sink" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do [ -S "$PULSE_RUNTIME_PATH/native" ] && break; sleep 0.1; done
export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"

media="$work/clip.mp4"
ffmpeg -v error -y -f lavfi -i "testsrc2=s=1280x720:r=30:d=$((seconds + 5))" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:d=$((seconds + 5))" \
  -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -shortest "$media"

summary() {
  python3 - "$1" <<'EOF'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
if len(rows) < 2:
    print("  no frames"); sys.exit()
wall = float(rows[-1]["wall_ms"]) - float(rows[0]["wall_ms"])
gaps = sorted(abs(float(r["clock_minus_frame_ms"])) for r in rows)
print("  frames %d, %.1f shown/s, clock-minus-frame mean %.1f ms, p95 %.1f ms, max %.1f ms" % (
    len(rows), (len(rows) - 1) * 1000.0 / wall, sum(gaps) / len(gaps), gaps[int(len(gaps) * 0.95)], gaps[-1]))
EOF
}

cpu_per_second() {
  awk -v s="$seconds" '{ printf "  cpu %.2f s per second of playback (user %.1f s, system %.1f s)\n", ($1 + $2) / s, $1, $2 }' "$1"
}

for quality in lowest low normal; do
  echo "== tools/player, quality $quality"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/time -f "%U %S" -o "$work/time" \
    "$build/tools/player" --media "$media" --seconds "$seconds" --quality "$quality" --csv "$work/$quality.csv" \
    >/dev/null 2>&1
  cpu_per_second "$work/time"
  summary "$work/$quality.csv"
done

for size in "640 360" "960 540"; do
  set -- $size
  echo "== ffplay at ${1}x${2}"
  xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/time -f "%U %S" -o "$work/time" \
    ffplay -v error -autoexit -x "$1" -y "$2" -t "$seconds" "$media" >/dev/null 2>&1 || true
  cpu_per_second "$work/time"
done
