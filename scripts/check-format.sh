#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format (Debian's, with the
# repository's .clang-format) would write. Usage: scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--fix" ]; then
  git ls-files -z '*.h' '*.cpp' | xargs -0 -P "$(nproc)" -n 40 clang-format -i
  exit 0
fi
# An include names a header from the repository's root ("engine/core.h"); one that climbs out of its
# folder ("../engine/core.h") would reach past the layers the build lets the folder see.
climbing="$(git ls-files -z '*.h' '*.cpp' | xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*\.\./' || true)"
if [ -n "$climbing" ]; then
  echo "check-format: these includes climb out of their folder (name the header from the root):" >&2
  printf '%s\n' "$climbing" | sed 's/^/  /' >&2
  exit 1
fi
# A library other than Qt belongs to the one layer that links it (CMakeLists.txt): its headers are
# refused in every other product folder. Tests, benchmarks and tools check the layers against them.
third_party_outside=""
while read -r headers owners; do
  found="$(git ls-files -z '*.h' '*.cpp' | grep -zvE "^(tests|bench|tools)/|^($owners)" |
    xargs -0 grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)" || true)"
  third_party_outside+="${found:+$found$'\n'}"
done <<'RULES'
libav|libsw engine/|render/graphicsdevices\.cpp
epoxy/|EGL/|GL/|GLES platform/gpu/
pulse/ platform/audio/
fontconfig/ platform/desktop/
xcb/|X11/ uilib/windows/windowattributes\.cpp|platform/desktop/ownwindowsmask\.cpp
RULES
if [ -n "$third_party_outside" ]; then
  echo "check-format: these files include a library that belongs to another layer:" >&2
  printf '%s' "$third_party_outside" | sed 's/^/  /' >&2
  exit 1
fi
# Batches run in parallel; a batch that fails names its files one by one, each on a line of its own.
check_batch='clang-format --dry-run -Werror "$@" >/dev/null 2>&1 && exit 0
for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done'
unformatted="$(git ls-files -z '*.h' '*.cpp' | xargs -0 -P "$(nproc)" -n 40 sh -c "$check_batch" check | sort)"
if [ -n "$unformatted" ]; then
  echo "check-format: these files differ from clang-format (run scripts/check-format.sh --fix):" >&2
  printf '  %s\n' $unformatted >&2
  exit 1
fi
echo "check-format: every C++ file is formatted"
# Thread and pool bodies that borrow their owner need a reviewed reason (see the script's head); its
# own cases first, so that a check that stopped seeing a form of the hand-over fails here.
python3 scripts/test-check-thread-owners.py
python3 scripts/check-thread-owners.py
# Every resource the code and the presets name is compiled in; the self-test shows first that the
# check catches planted names.
python3 scripts/check-resources.py --self-test
python3 scripts/check-resources.py
