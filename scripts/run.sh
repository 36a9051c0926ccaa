#!/usr/bin/env bash
# Installs what is missing, builds the editor optimised (without the tests) and starts it.
# A first build compiles every library, tens of minutes on two cores. Later builds compile only what
# changed, and the compiler cache serves a clone whose files it has seen.
# Arguments go to the editor. KV_BUILD_DIR: the build folder (default build-release/).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$here/build-release}"
editor="$build/app/kelvaron-video-editor"

bash "$here/scripts/setup.sh"

# As scripts/test.sh sets them: paths hashed relative to the checkout, and the precompiled headers
# cached.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

if [ ! -x "$editor" ]; then
  echo "run.sh: building the editor for the first time; this takes a while."
fi
# The libraries compile in batches of files, which halves a first build's processor time.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_TESTS=OFF \
  -DKV_UNITY_BUILD=ON -DKV_UNITY_LIBRARY_BATCH=8 >/dev/null

# Ninja's steps as one line that updates in place on a terminal, and a line at every tenth of the
# build elsewhere (a log); what a compiler says, and a failed step, are printed whole.
show_progress() {
  local line status tenth shown=-1 pending=0 terminal=0
  [ -t 1 ] && terminal=1
  while IFS= read -r line; do
    if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\ ([0-9]+)(\.[0-9]*)?s\]\  ]]; then
      local finished="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}" seconds="${BASH_REMATCH[3]}"
      status="$(printf 'build: %d of %d steps, %d%%, %d:%02d' "$finished" "$total" $((100 * finished / total)) \
        $((seconds / 60)) $((seconds % 60)))"
      if [ "$terminal" = 1 ]; then
        printf '\r\033[K%s' "$status"
        pending=1
      else
        tenth=$((10 * finished / total))
        if [ "$tenth" != "$shown" ]; then
          shown="$tenth"
          echo "$status"
        fi
      fi
    else
      if [ "$pending" = 1 ]; then printf '\n'; pending=0; fi
      echo "$line"
    fi
  done
  if [ "$pending" = 1 ]; then printf '\n'; fi
  return 0
}
NINJA_STATUS="[%f/%t %es] " cmake --build "$build" --parallel "$(nproc)" --target kelvaron-video-editor | show_progress
status="${PIPESTATUS[0]}"
if [ "$status" != 0 ]; then
  echo "run.sh: the build failed (above)" >&2
  exit "$status"
fi
exec "$editor" "$@"
