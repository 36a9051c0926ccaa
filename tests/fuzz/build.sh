#!/usr/bin/env bash
# Builds the libFuzzer target on the package reader (clang, address and undefined-behaviour
# sanitizers). Not part of the normal build or CI; run it by hand:
#   bash tests/fuzz/build.sh [seconds]
# The seed corpus lives in tests/fuzz/corpus-projectpackage; new finds go to a scratch copy.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${KV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-0}"
mkdir -p "$out"

flags=(-std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$root" $(pkg-config --cflags Qt5Core))
clang++ "${flags[@]}" -o "$out/projectpackage_fuzz" \
  "$here/projectpackage_fuzz.cpp" "$root/storage/projectpackage.cpp" $(pkg-config --libs Qt5Core)
echo "built $out/projectpackage_fuzz"

if [ "$seconds" -gt 0 ]; then
  work="$out/corpus-projectpackage"
  mkdir -p "$work"
  cp -n "$here"/corpus-projectpackage/* "$work"/ 2>/dev/null || true
  # 64 MiB of RSS over the process's own footprint would be a reader allocating from a length field.
  "$out/projectpackage_fuzz" "$work" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=512 \
    -malloc_limit_mb=64 -max_len=4096 -artifact_prefix="$out/"
fi
