#!/usr/bin/env bash
# A new user's walk through the editor timed at three project sizes: the walk's own five files (three
# videos, a photo, the music), 30 and 300 files (copies of the walk's videos and photo under other
# names). The editor built with test hooks runs every step of the walk (tests/app/hooked/walksteps.h:
# the files added through the library's file dialog, each placed with a double click, the edits on
# the walk's own scenes, an undo and a redo, a second of play, the export of the first minute at
# 1024x576, then from the projects page the project sent out as a package, deleted and imported back)
# and reports how long each action took; a second start opens the project again. Beside
# them, the peers: ffprobe reading every file (one process per file, as a script would) beside the
# adding, and the ffmpeg program encoding as many seconds of the same media at the same size beside
# the export. Each size runs once, on an X server of the run's own (Xvfb, a 1920x1080 screen), pinned
# to processors 0-5 (the editor and its peers alike); the load average is printed first.
#
# Not on the offscreen platform: its screen (768x576 here) is smaller than the window, and once the
# storyboard can scroll, its scroller hands a press on to the widget under the pointer on the screen,
# where there is none: the clicks on the tiles of 30 and 300 files were lost.
#
#     bash bench/walk.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build}}"
editor="$build/tests/kelvaron-video-editor-hooked"
[ -x "$editor" ] || { echo "build $editor first (ninja kelvaron-video-editor-hooked)" >&2; exit 1; }
# KV_WALK_WORK keeps the files, projects and reports in a folder of the caller's.
work="${KV_WALK_WORK:-$(mktemp -d)}"
mkdir -p "$work"
pulse_pid=""
xvfb_pid=""
trap '[ -n "$pulse_pid" ] && kill "$pulse_pid"; [ -n "$xvfb_pid" ] && kill "$xvfb_pid"; [ -n "${KV_WALK_WORK:-}" ] || rm -rf "$work"' EXIT
# The X server, started once so that no start of the editor waits for it.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
# The sound goes to a null sink of a PulseAudio daemon of the run's own.
export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse-state"
mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
  -L "module-null-sink sink_name=kv_null_sink" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do [ -S "$PULSE_RUNTIME_PATH/native" ] && break; sleep 0.1; done
export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
cpus="${KV_BENCH_CPUS:-0-5}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); processors $cpus"

ff() { ffmpeg -hide_banner -nostdin -loglevel error -y "$@"; }
originals="$work/originals"
mkdir -p "$originals"
ff -f lavfi -i testsrc2=size=320x180:rate=30:duration=4 -f lavfi -i sine=frequency=440:duration=4 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac "$originals/flash.mp4"
ff -f lavfi -i sine=frequency=1000:duration=4 "$originals/beep.wav"
ff -f lavfi -i testsrc2=size=320x180:rate=30:duration=2 -f lavfi -i sine=frequency=660:duration=2 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac "$work/sideways.mp4"
ff -i "$work/sideways.mp4" -c copy -metadata:s:v:0 rotate=90 "$originals/phone.mp4"
ff -f lavfi -i testsrc=size=320x180:rate=30:duration=2 -vf "select='lt(n\,30)+not(mod(n\,3))'" -vsync vfr \
  -c:v libx264 -pix_fmt yuv420p "$originals/vfr.mp4"
ff -f lavfi -i testsrc=size=640x480 -frames:v 1 "$originals/photo.png"

# Milliseconds from exec to the first report line of each name given, and to the end.
timed() {
  /usr/bin/python3 - "$@" <<'PY'
import subprocess, sys, time
marks = sys.argv[1].split(",")
log = open(sys.argv[2], "w", buffering=1)
start = time.monotonic()
child = subprocess.Popen(sys.argv[3:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
seen = {}
for line in child.stdout:
    log.write(line)
    word = line.split()[0] if line.split() else ""
    if word in marks and word not in seen:
        seen[word] = (time.monotonic() - start) * 1000
child.wait()
print(" ".join(f"{m}={seen.get(m, float('nan')):.0f}ms" for m in marks),
      f"exit={(time.monotonic() - start) * 1000:.0f}ms rc={child.returncode}")
PY
}

# Sums the "done <action> <ms>" lines of a report by the step they belong to.
summary() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
steps = {"add": 0.0, "place": 0.0, "edit (speed)": 0.0, "undo": 0.0, "redo": 0.0, "play start": 0.0,
         "export": 0.0, "package out": 0.0, "delete": 0.0, "package in": 0.0}
placed_save = float("nan")
after_place = False
# Qt's file dialog taking the typed names of the files added, inside the adding's time.
adding = False
add_dialog = 0.0
for line in open(sys.argv[1]):
    words = line.split()
    if not words:
        continue
    if words[0] == "mark":
        adding = words[1] == "add"
    if words[:2] == ["file", "dialog"] and adding:
        add_dialog += float(words[2])
    # The autosave after the last scene placed: the whole project written.
    if words[0] == "autosave" and after_place:
        placed_save = float(words[1])
    if words[0] in ("done", "autosave"):
        after_place = words[0] == "done" and len(words) > 1 and words[1] == "place"
    if words[0] == "step" and words[1] == "failed":
        print("FAILED:", line.strip())
    if words[0] != "done":
        continue
    action, ms = " ".join(words[1:-1]), float(words[-1])
    if action.startswith("add "):
        steps["add"] += ms
    elif action.startswith("place "):
        steps["place"] += ms
    elif action == "speed":
        steps["edit (speed)"] += ms
    elif action in ("undo", "redo"):
        steps[action] += ms
    elif action == "play":
        steps["play start"] += ms
    elif action in ("export options", "encode"):
        steps["export"] += ms
    elif action == "export package":
        steps["package out"] += ms
    elif action == "delete project":
        steps["delete"] += ms
    elif action == "import package":
        steps["package in"] += ms
print("; ".join(f"{k} {v:.0f} ms" for k, v in steps.items()) +
      f"; of the adding, the file dialog taking the names {add_dialog:.0f} ms" +
      f"; autosave after the last scene placed {placed_save:.1f} ms")
PY
}

for files in ${KV_WALK_SIZES:-5 30 300}; do
  media="$work/media-$files"
  mkdir -p "$media"
  cp "$originals"/* "$media/"
  for ((i = 5; i < files; i++)); do
    case $((i % 4)) in
      0) cp "$originals/flash.mp4" "$media/copy-$i.mp4" ;;
      1) cp "$originals/phone.mp4" "$media/copy-$i.mp4" ;;
      2) cp "$originals/vfr.mp4" "$media/copy-$i.mp4" ;;
      3) cp "$originals/photo.png" "$media/copy-$i.png" ;;
    esac
  done
  added=("$media"/*)
  export HOME="$work/home-$files" XDG_CONFIG_HOME="$work/home-$files/.config"
  export XDG_DATA_HOME="$work/home-$files/.local/share" XDG_CACHE_HOME="$work/home-$files/.cache"
  export XDG_RUNTIME_DIR="$work/run-$files"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  echo "== $files files"
  printf 'walk: '
  timed idle "$work/walk-$files.log" taskset -c "$cpus" "$editor" \
    --kv-walk-step=all --kv-walk-every-file --kv-walk-media="$media"
  summary "$work/walk-$files.log"
  printf 'reopen: '
  timed idle "$work/reopen-$files.log" taskset -c "$cpus" "$editor" --kv-quit-when-idle
  # The peers.
  start=$(date +%s%N)
  for file in "${added[@]}"; do
    taskset -c "$cpus" ffprobe -v error -show_streams -show_format -of json "$file" >/dev/null
  done
  echo "peer ffprobe over ${#added[@]} files: $((($(date +%s%N) - start) / 1000000)) ms"
  exported="$media/exported/walk.mp4"
  if [ -f "$exported" ]; then
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$exported")
    start=$(date +%s%N)
    taskset -c "$cpus" ffmpeg -hide_banner -nostdin -loglevel error -y -stream_loop -1 -i "$originals/flash.mp4" \
      -stream_loop -1 -i "$originals/beep.wav" -map 0:v -map 1:a -t "$seconds" -vf scale=1024:576 -r 30 \
      -c:v libx264 -c:a aac "$work/peer.mp4"
    echo "exported ${seconds} s; peer ffmpeg encoding ${seconds} s at 1024x576: $((($(date +%s%N) - start) / 1000000)) ms"
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
