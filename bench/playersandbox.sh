# Sourced by the player benchmarks: a sandbox for one run and the numbered test clips.
#
# playersandbox_start: neither the tool nor its peer touches the user's own folders or sound server;
# a private PulseAudio daemon on a null sink ("bench_sink") plays the sound. Needs $work.
playersandbox_start() {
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
}

# playersandbox_clips SECONDS: $work/clip-WxH.mp4 at 640x360, 1280x720 and 1920x1080, 30 frames a
# second, x264 with a key frame every second, each frame carrying its number in binary along the
# bottom twelfth, bit 0 leftmost (tools/player.cpp reads it back).
playersandbox_clips() {
  local seconds="$1" strip size bit
  strip="drawbox=x=0:y=ih-ih/12:w=iw:h=ih/12:color=black:t=fill"
  for bit in $(seq 0 15); do
    strip+=",drawbox=x=$bit*iw/16:y=ih-ih/12:w=iw/16:h=ih/12:color=white:t=fill:enable='eq(mod(floor(n/$((1 << bit))),2),1)'"
  done
  for size in 640x360 1280x720 1920x1080; do
    ffmpeg -v error -y -f lavfi -i "testsrc2=s=$size:r=30:d=$seconds" \
      -f lavfi -i "sine=frequency=440:sample_rate=48000:d=$seconds" -vf "$strip" \
      -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -shortest "$work/clip-$size.mp4"
  done
}
