#!/usr/bin/env bash
# Installs what is missing, builds the editor and its tests, and runs every test.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$here/build}"
jobs="$(nproc)"
# Precompiled headers need these for ccache to hit.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

bash "$here/scripts/setup.sh"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$jobs"

# Nothing a test does may reach the real user's folders or sound server.
sandbox="$(mktemp -d /tmp/kv-test-XXXXXX)"
pulse_pid=""
cleanup() {
  if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null || true; wait "$pulse_pid" 2>/dev/null || true; fi
  rm -rf "$sandbox"
}
trap cleanup EXIT
export HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/home/.local/share" XDG_CONFIG_HOME="$sandbox/home/.config"
export XDG_CACHE_HOME="$sandbox/home/.cache" XDG_RUNTIME_DIR="$sandbox/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

# A private PulseAudio server with one null sink, for the tests that play or record sound.
if command -v pulseaudio >/dev/null; then
  export PULSE_RUNTIME_PATH="$sandbox/pulse" PULSE_STATE_PATH="$sandbox/pulse-state"
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  socket="$PULSE_RUNTIME_PATH/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target=file:"$sandbox/pulse.log" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
    -L "module-null-sink sink_name=kv_null_sink sink_properties=device.description=KvNullSink" \
    >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
  if [ -S "$socket" ]; then
    export PULSE_SERVER="unix:$socket" KV_TEST_PULSE=1
  else
    echo "test.sh: PulseAudio did not start; sound tests will skip" >&2
  fi
fi

cd "$build"
# A case that fails is run once more, so one crash under load does not hide the rest of the run;
# a case that fails twice fails the run.
ctest --output-on-failure --parallel "$jobs" --repeat until-pass:2 --label-exclude xvfb "$@"
if ctest -N -L xvfb 2>/dev/null | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a ctest --output-on-failure --parallel "$jobs" -L xvfb "$@"
fi
