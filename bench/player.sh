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
# after play the first frame and the first new picture came.
#
#     bash bench/player.sh [build folder] [seconds]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build}}"
seconds="${2:-10}"
work="$(mktemp -d)"
trap 'kill "${pulse_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# Neither the tool nor ffplay touches the user's own folders or sound server.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse-state"
mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
  -L "module-null-sink sink_name=bench_sink" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do [ -S "$PULSE_RUNTIME_PATH/native" ] && break; sleep 0.1; done
export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"

# The frame number in binary along the bottom twelfth, bit 0 leftmost (tools/player.cpp reads it).
strip="drawbox=x=0:y=ih-ih/12:w=iw:h=ih/12:color=black:t=fill"
for bit in $(seq 0 15); do
  strip+=",drawbox=x=$bit*iw/16:y=ih-ih/12:w=iw/16:h=ih/12:color=white:t=fill:enable='eq(mod(floor(n/$((1 << bit))),2),1)'"
done
for size in 640x360 1280x720 1920x1080; do
  ffmpeg -v error -y -f lavfi -i "testsrc2=s=$size:r=30:d=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:d=$seconds" -vf "$strip" \
    -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -shortest "$work/clip-$size.mp4"
done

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
first=0
[ "$(nproc)" -ge 8 ] && first=2
for cores in 2 6; do
  cpus="$first-$((first + cores - 1))"
  for size in 640x360 1280x720 1920x1080; do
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
