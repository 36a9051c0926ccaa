#!/usr/bin/env bash
# How long the editor takes to start: from exec to the main window painted and to the event loop idle,
# under a virtual X server on 2 processors, with the last project holding 0, 200 and 2,000 scenes
# (a storyboard project, which the start-up opens; the first start checks that it did), three runs each with a cold file cache (the editor's executable, its
# libraries and the project evicted from the page cache with posix_fadvise) and three warm. Beside
# it, the floor: the ffmpeg program printing its version; and, where installed, another editor of
# Debian (Shotcut, Kdenlive) started the same way until its first window maps (skipped when missing).
# "loop" is the start-up done (project open, event loop about to run); the main window shows when the
# splash has been up for its 2 s.
# The editor is the test build with hooks (tests/app/hooked), which reports "painted" and "idle".
#
#     bash bench/startup.sh [build folder] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build}}"
runs="${2:-3}"
editor="$build/tests/kelvaron-video-editor-hooked"
[ -x "$editor" ] || { echo "build $editor first (ninja kelvaron-video-editor-hooked)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
first=0
[ "$(nproc)" -ge 8 ] && first=2
cpus="$first-$((first + 1))"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); processors $cpus"

# Runs a command pinned to the two processors and prints the milliseconds from exec to each report
# line named, and to the end.
timed() {
  /usr/bin/python3 - "$@" <<'PY'
import os, subprocess, sys, time
marks = sys.argv[1].split(",")
cmd = sys.argv[2:]
start = time.monotonic()
child = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
seen = {}
for line in child.stdout:
    word = line.split()[0] if line.split() else ""
    if word in marks and word not in seen:
        seen[word] = (time.monotonic() - start) * 1000
child.wait()
end = (time.monotonic() - start) * 1000
print(" ".join(f"{m}={seen.get(m, float('nan')):.0f}ms" for m in marks), f"exit={end:.0f}ms rc={child.returncode}")
PY
}

# Drops the files from the page cache (no root needed): the next read comes from the disk.
evict() {
  /usr/bin/python3 - "$@" <<'PY'
import os, sys
for path in sys.argv[1:]:
    try:
        fd = os.open(path, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
    except OSError:
        pass
PY
}

libraries() { ldd "$editor" | awk '/=>/ {print $3}'; }

for scenes in 0 200 2000; do
  export HOME="$work/home-$scenes" XDG_CONFIG_HOME="$work/home-$scenes/.config"
  export XDG_DATA_HOME="$work/home-$scenes/.local/share" XDG_CACHE_HOME="$work/home-$scenes/.cache"
  export XDG_RUNTIME_DIR="$work/run-$scenes"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # The first start writes the project (a storyboard project) and remembers it; the timed starts
  # open it. The first start must have opened that project with all its scenes, without the
  # storyboard's refusal, or the figures would time a refused project.
  xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb taskset -c "$cpus" \
    "$editor" --kv-synthetic-project="$scenes" --kv-report-project --kv-quit-when-idle >"$work/first-$scenes.txt" 2>/dev/null
  opened=$(awk '$1 == "project" && $2 == "{b0000000-0000-4000-8000-0000000be7c4}" {print $3}' "$work/first-$scenes.txt")
  if [ "$opened" != "$scenes" ] || grep -q '^box Не удалось открыть файл' "$work/first-$scenes.txt"; then
    echo "the editor did not open the project of $scenes scenes:" >&2
    grep -v '^clip \|^listed ' "$work/first-$scenes.txt" >&2
    exit 1
  fi
  echo "== editor, last project of $scenes scenes"
  for temperature in cold warm; do
    for run in $(seq "$runs"); do
      if [ "$temperature" = cold ]; then
        evict "$editor" $(libraries) $(find "$XDG_DATA_HOME" -name document.json)
      fi
      printf '%s %s: ' "$temperature" "$run"
      xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb LP_NUM_THREADS=2 \
        bash -c "$(declare -f timed); timed loop,painted,idle taskset -c $cpus $editor --kv-quit-when-idle"
    done
  done
done

echo "== ffmpeg -version (the floor)"
for run in $(seq "$runs"); do
  printf 'warm %s: ' "$run"
  timed none taskset -c "$cpus" ffmpeg -version
done

for peer in shotcut kdenlive; do
  if ! command -v "$peer" >/dev/null; then
    echo "== $peer: not installed, skipped"
    continue
  fi
  echo "== $peer (until its first window maps)"
  for run in $(seq "$runs"); do
    printf 'warm %s: ' "$run"
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
      start=$(date +%s%N)
      taskset -c '"$cpus"' '"$peer"' >/dev/null 2>&1 &
      pid=$!
      until xwininfo -root -children 2>/dev/null | grep -qi "'"$peer"'"; do
        kill -0 $pid 2>/dev/null || break
        sleep 0.02
      done
      echo "mapped=$((($(date +%s%N) - start) / 1000000))ms"
      kill $pid 2>/dev/null; wait $pid 2>/dev/null || true'
  done
done
