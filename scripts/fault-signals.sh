#!/usr/bin/env bash
# Fault script: the editor ended by the signals a session sends (SIGTERM at logout, shutdown or a
# plain `kill`; SIGHUP when the terminal or the session goes) while a project has unsaved edits.
# Each round starts the editor built with its test hooks (the editor's own start-up, main window and
# quit, plus the hooks that make an edit and report it) on an X server with a window manager, in a
# HOME of its own, on a project of 40 scenes; once the editor is idle it renames the project and
# deletes a scene without saving, and the signal comes. The editor must end with 0 and the project
# file must hold both edits and every other scene. A signal during the start-up's own project load
# (before the event loop runs) must end the editor the same way, the project file left whole.
# Usage: scripts/fault-signals.sh [build folder]   (after scripts/test.sh has built the editor)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$here/build}}"
editor="$build/tests/kelvaron-video-editor-hooked"
[ -x "$editor" ] || { echo "fault-signals: no $editor (build the tests first)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
project_uuid='{b0000000-0000-4000-8000-0000000be7c4}'

# Reads the project file: "<title>|<clip count>|<clip uuids, space separated>".
read_project() {
  python3 - "$1" <<'PY'
import json, sys
top = json.load(open(sys.argv[1], encoding="utf-8"))
clips = [c["Uuid"] for t in top["Timeline"]["Tracks"] for c in t.get("Clips", [])]
print(top["Meta"]["Title"] + "|" + str(len(clips)) + "|" + " ".join(clips))
PY
}

# One round in an X server of its own with openbox: the arguments of the editor, then the signal and
# the line after which it comes. Leaves the editor's output in $work/out and its exit code in $work/rc.
run_round() {
  local signal="$1" after="$2"; shift 2
  local home="$work/home-$signal-$after"
  rm -rf "$home"; mkdir -p "$home"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    out="$1"; signal="$2"; after="$3"; shift 3
    "$@" >"$out" 2>"$out.err" &
    editor=$!
    for _ in $(seq 1 1200); do
      grep -q "^$after" "$out" && break
      kill -0 "$editor" 2>/dev/null || break
      sleep 0.1
    done
    kill "-$signal" "$editor"
    rc=0; wait "$editor" || rc=$?
    echo "$rc" >"$out.rc"
    kill "$wm" 2>/dev/null || true
  ' round "$work/out" "$signal" "$after" "$editor" "$@"
  project_file="$home/.local/share/Kelvaron Video Editor/documents_v4/$project_uuid/document.json"
}

failures=0
fail() { echo "fault-signals: FAIL: $*" >&2; failures=$((failures + 1)); }

for signal in TERM HUP; do
  # An edit made when the editor is idle, then the signal.
  run_round "$signal" "edited " --kv-synthetic-project=40 --kv-edit-when-idle
  rc="$(cat "$work/out.rc")"
  deleted="$(sed -n 's/^edited //p' "$work/out")"
  [ "$rc" = 0 ] || fail "SIG$signal after an edit: exit code $rc"
  [ -n "$deleted" ] && [ "$deleted" != none ] || fail "SIG$signal: the editor made no edit"
  IFS='|' read -r title count uuids <<<"$(read_project "$project_file")"
  [ "$title" = "Правка перед сигналом" ] || fail "SIG$signal: the title in the file is '$title'"
  [ "$count" = 39 ] || fail "SIG$signal: $count scenes in the file, 39 expected"
  case " $uuids " in *" $deleted "*) fail "SIG$signal: the deleted scene is still in the file" ;; esac
  echo "fault-signals: SIG$signal after an edit: exit $rc, '$title', $count scenes"

  # The signal during the start-up's project load: a clean end, the project whole.
  run_round "$signal" "splash shown" --kv-synthetic-project=2000
  rc="$(cat "$work/out.rc")"
  [ "$rc" = 0 ] || fail "SIG$signal during the load: exit code $rc"
  IFS='|' read -r title count uuids <<<"$(read_project "$project_file")"
  [ "$count" = 2000 ] || fail "SIG$signal during the load: $count scenes in the file, 2000 expected"
  echo "fault-signals: SIG$signal during the load: exit $rc, $count scenes"
done

[ "$failures" = 0 ] || exit 1
echo "fault-signals: every edit made before the signal is in the project"
