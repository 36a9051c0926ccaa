#!/usr/bin/env bash
# What starting to play costs, whole processes: tools/player of two builds in turn, started on the
# 1280x720 numbered clip, shown its first picture, play pressed and stopped at once (--seconds 0),
# then ended; beside it ffplay showing the same clip's first frame (-t 0.04) and ending. Each run's
# processor time (user and system, every thread) from /usr/bin/time, on two pinned processors
# (taskset, llvmpipe's threads matched), under a virtual X server with a private PulseAudio
# daemon on a null sink. Every program runs inside one session bus (dbus-run-session), as on a
# user's desktop; without one, Qt's D-Bus clients would each start dbus-launch under the bare X
# server, which no desktop does (KV_PLAYERSTART_NO_BUS=1 runs without it, to see that cost).
#
#     bash bench/playerstart.sh BEFORE_PLAYER AFTER_PLAYER [runs] [cpus]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${KV_PLAYERSTART_NO_BUS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
before="$1"
after="$2"
runs="${3:-3}"
cpus="${4:-2-3}"
cores=$(($(taskset -c "$cpus" nproc)))
work="$(mktemp -d)"
trap 'kill "${pulse_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=bench/playersandbox.sh
source "$here/bench/playersandbox.sh"
playersandbox_start
playersandbox_clips 10
media="$work/clip-1280x720.mp4"

# Runs the command under the X server and prints its processor time in seconds.
cpu_of() {
  LP_NUM_THREADS=$cores QT_QPA_PLATFORM=xcb taskset -c "$cpus" \
    xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/time -f "%U %S" -o "$work/time" "$@" >"$work/out" 2>&1 || true
  awk '{ printf "%.2f", $1 + $2 }' "$work/time"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cpus $cpus; session bus: ${DBUS_SESSION_BUS_ADDRESS:-none}"
for run in $(seq "$runs"); do
  line="run $run:"
  for name in before after; do
    player="$before"
    [ "$name" = after ] && player="$after"
    cpu=$(cpu_of "$player" --media "$media" --timecode --seconds 0 --quality normal --csv "$work/player.csv")
    startup=$(sed -n 's/processor time before play (start-up, first picture, paused): \([0-9.]*\) s; from stop to the end: \([0-9.]*\) s/\1 + \2/p' "$work/out")
    line+=" $name $cpu s (before play + after stop: ${startup:-?});"
  done
  line+=" ffplay $(cpu_of ffplay -v error -autoexit -x 960 -y 540 -t 0.04 "$media") s"
  echo "$line"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
