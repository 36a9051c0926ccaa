#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and, when given a
# number of seconds, runs each for that long. Not part of the normal build or CI; run by hand:
#   bash tests/fuzz/build.sh [seconds] [projectpackage|documentserializer|imageloading|mediaimporter|audioreader]
# The seed corpora live in tests/fuzz/corpus-<target>; new finds go to a scratch copy.
#   projectpackage      the package reader alone, compiled directly
#   documentserializer  the project file reader and writer, in a clang build of the whole editor
#                       (CMake with -DKV_FUZZ=ON -DKV_ASAN=ON; the first build takes a while)
#   imageloading        the picture readers of the storage layer, in the same build
#   mediaimporter       the media importer's probe (the engine's import group), in the same build
#   audioreader         the engine's audio reader (and the media file opener it uses), compiled
#                       directly; its seeds come from make-audioreader-seeds.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${KV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-0}"
only="${2:-}"
mkdir -p "$out"

run_target() {
  local name="$1" max_len="$2" extra="${3:-}"
  [ "$seconds" -gt 0 ] || return 0
  local work="$out/corpus-$name"
  mkdir -p "$work"
  cp -n "$here/corpus-$name"/* "$work"/ 2>/dev/null || true
  # 64 MiB of RSS over the process's own footprint would be a reader allocating from a length field.
  # A target's own options come later and win.
  "$out/${name}_fuzz" "$work" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
    -malloc_limit_mb=64 -max_len="$max_len" -artifact_prefix="$out/$name-" $extra
}

configure_clang_build() {
  cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_BUILD_TESTS=OFF -DKV_ASAN=ON -DKV_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -include $here/clangprelude.h" >/dev/null
}

build_clang_target() {
  configure_clang_build
  cmake --build "$out/cmake" --target "$1_fuzz" --parallel "${KV_FUZZ_JOBS:-4}"
  cp "$out/cmake/tests/fuzz/$1_fuzz" "$out/"
  echo "built $out/$1_fuzz"
}

if [ -z "$only" ] || [ "$only" = projectpackage ]; then
  flags=(-std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
         -I"$root" $(pkg-config --cflags Qt5Core))
  clang++ "${flags[@]}" -o "$out/projectpackage_fuzz" \
    "$here/projectpackage_fuzz.cpp" "$root/storage/projectpackage.cpp" $(pkg-config --libs Qt5Core)
  echo "built $out/projectpackage_fuzz"
  run_target projectpackage 4096
fi

if [ -z "$only" ] || [ "$only" = documentserializer ]; then
  build_clang_target documentserializer
  # Qt and fontconfig keep process-wide caches made on first use, which the leak check would report.
  QT_QPA_PLATFORM=offscreen run_target documentserializer 65536 -detect_leaks=0
fi

if [ -z "$only" ] || [ "$only" = imageloading ]; then
  build_clang_target imageloading
  # The target decodes only pictures of a megapixel at most (see imageloading_fuzz.cpp), so the
  # 64 MiB allocation limit finds a format that allocates more than its picture declares. Only the
  # readers of ours are instrumented, not Qt's decoders: the seeds stay mutation bases even when
  # they add no coverage of ours.
  run_target imageloading 65536 "-detect_leaks=0 -keep_seed=1"
fi

if [ -z "$only" ] || [ "$only" = mediaimporter ]; then
  build_clang_target mediaimporter
  # Pictures and frames up to the pixel budget are legitimately decoded whole: 200 megapixels of
  # 16-bit RGBA are 1.6 GB. The test decode of a video stops at its own 10 s deadline.
  run_target mediaimporter 262144 "-detect_leaks=0 -keep_seed=1 -malloc_limit_mb=2048 -rss_limit_mb=3072 -timeout=30"
fi

if [ -z "$only" ] || [ "$only" = audioreader ]; then
  flags=(-std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
         -I"$root" $(pkg-config --cflags Qt5Core libavformat libavcodec libavutil libswresample))
  clang++ "${flags[@]}" -o "$out/audioreader_fuzz" "$here/audioreader_fuzz.cpp" \
    "$root/engine/audio/ffreaderaudio.cpp" "$root/engine/audio/iaudioreader.cpp" \
    "$root/engine/import/mediainputfile.cpp" "$root/engine/import/streamfactscache.cpp" \
    $(pkg-config --libs Qt5Core libavformat libavcodec libavutil libswresample)
  echo "built $out/audioreader_fuzz"
  # FFmpeg keeps process-wide tables made on first use, which the leak check would report. A decoded
  # frame of many channels is legitimately a few megabytes.
  run_target audioreader 65536 "-detect_leaks=0 -malloc_limit_mb=256"
fi
