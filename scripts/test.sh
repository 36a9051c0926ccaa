#!/usr/bin/env bash
# Installs what is missing, builds the editor and its tests and runs every test, the committed fuzz
# corpora included. Then, each in a build folder of its own, it runs the thread suites under
# ThreadSanitizer and the corpora under AddressSanitizer and UBSan (two more builds of the libraries
# and the programs they run; KV_SANITIZERS=0 leaves them out for a quick local run).
# Any failing case or sanitizer report fails the run.
# A case that fails is never run again: a case that fails only sometimes is a fault to mend.
#
# Usage: scripts/test.sh [extra ctest arguments for the main run]
#   KV_BUILD_DIR        main build folder (default build/); the sanitizer builds sit beside it
#   KV_SANITIZERS=0     leaves out the two sanitizer jobs
#   KV_JOBS             parallel compile and test jobs (default: the number of CPUs)
#   KV_UNITY_BUILD=OFF  compiles every test file on its own (the default batches them)
#   KV_ONLY             the jobs to run, of: tests corpora xvfb tsan asan (default: all of
#                       them); a job that is left out is not built either
#   KV_SHUFFLE_SEED     the seed that orders each program's cases in the main run (default 20261215)
#   KV_BUILDS_BESIDE_TESTS=1  makes the sanitizer builds beside the main run's cases instead of after them
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$here/build}"
jobs="${KV_JOBS:-$(nproc)}"
sanitizers="${KV_SANITIZERS:-1}"
only="${KV_ONLY:-tests corpora xvfb tsan asan}"
# "shuffled" was once a second, shuffled run of the main suites; the main run is shuffled now.
case " $only " in *" shuffled "*) only="$only tests" ;; esac
if [ "$sanitizers" = 0 ]; then only="$(echo " $only " | sed -e 's/ tsan / /' -e 's/ asan / /')"; fi
runs() { case " $only " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
# Paths below the checkout are hashed relative to it and the build folder is left out of the hash,
# so that clones in other folders can share entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# Precompiled headers need these for ccache to hit.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# The cases the ThreadSanitizer job runs: every suite whose cases hand work between threads (engine
# readers, worker loads, the add-files worker, the progress window, contexts changing threads, the
# frame-cache, mixing and export threads).
# Whole suites. CMake's regular expressions hold at most nine groups, so every whole suite sits in one
# group and the other entries below use as few as they can.
thread_suites=(
  DocumentsStorageTest DocumentSerializerTest DocumentSerializerProgress ProgressDialog AddFiles GpuDevice SimpleImageCache DocClipStress
  WinEvent EngineThread
  MediaProcessorTest MediaProcessorStartTest MediaProcessorOnRenderContext MediaProcessorDecodedAhead ExportJob
  RenderContextClipStates
  RenderContextInit AudioProcessor AudioRender DocumentThumbnailThroughMediaProcessor
  VideoReader AheadConverter RevStore ReverseReader PhotoCache DecoderPoolTest
  Thumbnails DocumentThumbnail HeldDocumentThumbnail DocumentThumbnailBox EngineRootThumbnails
  ExportThroughTheEngine ExportSound PhotoOrientation
  # The engine's composing, converting and mixing suites: the clip layer and the composition (decoder
  # pool jobs, reader threads), the render context, the video bridge and converters, the mixer, the
  # clock (the frame strip is Thumbnails/FrameStrip, below). ClipLayerTest stays out: its blur makes
  # Mesa's LLVM compiler hold more locks at once than the sanitizer's deadlock detector tracks (64), and
  # the detector aborts; ClipLayerAutoLevels and ClipLayerCrop take the clip layer's threads.
  ClipLayerAutoLevels ClipLayerCrop ComposeDocumentTest ComposeLayers ComposeOverlays
  RenderContextTest RenderContextText RenderContextProgress VideoBridge ExportVideoFrameConverter
  AudioMixer Clock
  # The application object loads the certificate store on Qt's pool while its thread turns the loop.
  CApplicaitonStartUp
  # The random motion and transition draws, taken in turn on the GUI thread and on a worker.
  ApplicationRandomPresets
  # The preview-cache clean-up on a pool of its own while the GUI thread switches and removes projects.
  PreviewCacheCleanupTest
  # The thumbnail cache takes the generator's answers from its pool threads.
  ThumbCacheTest ThumbCacheDiskTest
  # The sound cases against a server of each case's own: libpulse's loop thread hands answers over to
  # the callers (platform/audio/pulseloophandover.h tells the sanitizer).
  AudioCaptureWithServer AudioRenderWithServer AudioDevicesWithServer PlayerCoreTest PlayerCoreSoundTest
  PulsePlaybackClockWithServer
  # The settings file written on a thread of its own while the GUI thread sets and reads values.
  SettingsFileSync
  # Project snapshots written on the save queue's worker while the GUI thread edits the project.
  BackgroundSave
)
thread_cases="^($(IFS='|'; echo "${thread_suites[*]}"))\\."
thread_cases+='|EngineReadersAndGuiEditsRunTogether|SwitchingDocuments|IsOneInstanceFromEveryThread'
thread_cases+='|/ReaderCodec\.|^(DocumentThumbnail|Thumbnails)/|^ExportFaults\.CancelAtRandomMoments$'
# Of the frame-by-frame checks, the preview's decoder pool and reverse store, the thumbnail jobs and
# one export: the other exports take the same threads through the same hand-overs.
thread_cases+='|^SourceFrames\.(PreviewShowsTheSourceFrameOfEachMediaTime|ThumbnailsShowTheFrameOfTheirPositionAsPlayersShowIt|ExportToWebmAt60)$'
# Of the importer's files, two videos, and of the remuxer and the writers the runs that write: the
# other cases take the same threads.
thread_cases+='|^Files/ImportMediaImporter\.GivesTheFileItsStateTextsAndFacts/[01]$'
thread_cases+='|^ImportRemuxer\.(RunReportsDoneOnceWithTheCopyInPlace|RunReportsACrashOrAMissingProgramAsOneFailure)$'
# New clips made on two threads at once, each drawing its uuids from a generator of its own.
thread_cases+='|^ClipBatchCommands\.EveryNewClipHasAFreshRandomUuid$'
# The storyboard paces a placement of library items from a pool thread while the GUI thread turns its event loop.
thread_cases+='|^TimelineRequests\.AHundredItemsArePlacedWhileTheGuiTurnsWithTheProgressWindow$'
thread_cases+='|^ExportMp4\.WritesHighProfileBt709AndAacWithTheIndexInFront$|^ExportFfmpeg\.(WebmHoldsVp8AndOpusWithEveryFrame|Mp3IsLame320kAt48k)$'

bash "$here/scripts/setup.sh"

configure() {
  local dir="$1"
  shift
  # Line tables only (-g1): reports keep their files and lines, and the builds compile faster. The
  # test programs compile in batches of files (KV_UNITY_BUILD), and so do the libraries, in batches
  # of 8: their files share most headers.
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_BUILD_TESTS=ON -DKV_DEBUG_INFO=-g1 \
    -DKV_UNITY_BUILD="${KV_UNITY_BUILD:-ON}" -DKV_UNITY_LIBRARY_BATCH=8 "$@" >/dev/null
}

# The compiler cache stays where the caller keeps it: the sandbox below replaces HOME and
# XDG_CACHE_HOME, and a cache inside it would start empty on every run.
export CCACHE_DIR="${CCACHE_DIR:-$(ccache --get-config cache_dir 2>/dev/null || echo "${XDG_CACHE_HOME:-$HOME/.cache}/ccache")}"

# Nothing a test does may reach the real user's folders or sound server.
sandbox="$(mktemp -d /tmp/kv-test-XXXXXX)"
pulse_pid=""
cleanup() {
  if [ -n "${background_builds_pid:-}" ]; then
    signal_process_tree CONT "$background_builds_pid"
    kill -TERM -- "-$background_builds_pid" 2>/dev/null || true
    wait "$background_builds_pid" 2>/dev/null || true
  fi
  if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null || true; wait "$pulse_pid" 2>/dev/null || true; fi
  rm -rf "$sandbox"
}
trap cleanup EXIT
export HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/home/.local/share" XDG_CONFIG_HOME="$sandbox/home/.config"
export XDG_CACHE_HOME="$sandbox/home/.cache" XDG_RUNTIME_DIR="$sandbox/run"
# Temporary files too: a test process killed by its time limit, or a child a test kills on
# purpose, cannot remove its own, and the sandbox goes with the run.
export TMPDIR="$sandbox/tmp"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
# As /tmp is: the cases that act as an unprivileged user reach their folders in it.
chmod 711 "$sandbox"
chmod 1777 "$TMPDIR"
export QT_QPA_PLATFORM=offscreen
# setup.sh has installed every tool and font the tests use: a case that finds one missing fails.
export KV_TEST_REQUIRE_DEPENDENCIES=1

# A private PulseAudio server with one null sink, for the tests that play or record sound.
start_pulse() {
  if ! command -v pulseaudio >/dev/null; then
    echo "test.sh: pulseaudio is missing (scripts/setup.sh installs it); the sound cases cannot run" >&2
    failed=1
    return 0
  fi
  export PULSE_RUNTIME_PATH="$sandbox/pulse" PULSE_STATE_PATH="$sandbox/pulse-state"
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  local socket="$PULSE_RUNTIME_PATH/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target=file:"$sandbox/pulse.log" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
    -L "module-null-sink sink_name=kv_null_sink sink_properties=device.description=KvNullSink" \
    >/dev/null 2>&1 &
  pulse_pid=$!
  # Waits for the server's socket, not for time: the loop ends as soon as it exists.
  for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
  if [ -S "$socket" ]; then
    export PULSE_SERVER="unix:$socket" KV_TEST_PULSE=1
  else
    echo "test.sh: PulseAudio did not start; the sound cases cannot run" >&2
    failed=1
  fi
}

# A test program's --gtest_list_tests as one full case name a line ("Suite.Case").
list_cases() { awk '/^[^ ]/{s=$1} /^  /{print s $1}'; }

failed=0
run_ctest() {
  local dir="$1"
  shift
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" "$@") || failed=1
}

# The sanitizer builds, each in a folder of its own beside the main one.
tsan="$build-tsan"
asan="$build-asan"
tsan_labels='app|document|engine|library|platform|storage|timeline|titles|uilib|uilibapp|widgets'
build_sanitizer_trees() {
  if runs tsan; then
    # Only the test files that define these cases are compiled there.
    configure "$tsan" -DKV_TSAN=ON -DKV_TSAN_CASES="$thread_cases"
    cmake --build "$tsan" --parallel "$jobs" --target \
      test_app test_document test_engine test_library test_platform test_storage test_timeline test_titles test_uilib \
      test_uilibapp test_widgets
  fi
  if runs asan; then
    # Instrumented: the layers the readers run through (the picture readers are storage's) and the
    # corpus programs, which compile the importer's group of the engine and the audio reader's sources
    # themselves; the rest compiles as in the main build.
    configure "$asan" -DKV_ASAN=ON -DKV_ASAN_FOLDERS="foundation;library;document;storage"
    cmake --build "$asan" --parallel "$jobs" --target projectpackage_corpus documentserializer_corpus \
      imageloading_corpus mediaimporter_corpus audioreader_corpus
  fi
}

# While the main run's cases wait (on sound servers, child programs, ffmpeg's files), the processors
# compile the sanitizer trees: the two builds run beside the main run's cases at the lowest priority,
# so a case that wants a processor gets it first, and are held stopped while the Xvfb job's
# real-time cases play. Their output is shown when the main run has ended.
background_builds_pid=""
background_builds_log="$sandbox/sanitizer-builds.log"
start_background_builds() {
  set -m
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    build_sanitizer_trees
  ) >"$background_builds_log" 2>&1 &
  background_builds_pid=$!
  set +m
}
# Ninja starts each compiler in a process group of its own, so the whole tree is signalled, each
# process before its children are listed: a stopped process starts no more.
signal_process_tree() {
  local signal="$1" pid="$2" child
  kill "-$signal" "$pid" 2>/dev/null || return 0
  for child in $(pgrep -P "$pid"); do signal_process_tree "$signal" "$child"; done
}
hold_background_builds() {
  if [ -n "$background_builds_pid" ]; then signal_process_tree STOP "$background_builds_pid"; fi
}
resume_background_builds() {
  if [ -n "$background_builds_pid" ]; then signal_process_tree CONT "$background_builds_pid"; fi
}
# Waits for the sanitizer builds (or makes them now, when nothing ran beside them); a failed build
# fails the run here, as it would have in the foreground.
finish_sanitizer_builds() {
  if [ -z "$background_builds_pid" ]; then
    build_sanitizer_trees
    return 0
  fi
  local status=0
  wait "$background_builds_pid" || status=$?
  background_builds_pid=""
  echo "== sanitizer builds (made beside the main run)"
  cat "$background_builds_log"
  if [ "$status" != 0 ]; then
    echo "test.sh: a sanitizer build failed" >&2
    exit "$status"
  fi
}

start_pulse
if runs tests || runs corpora || runs xvfb; then
  configure "$build"
  cmake --build "$build" --parallel "$jobs"
  if [ "${KV_BUILDS_BESIDE_TESTS:-0}" = 1 ] && { runs tsan || runs asan; }; then start_background_builds; fi
fi
# Each program's cases run in an order shuffled by a fixed seed (printed, so that a failure replays:
# GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=<seed>): no case may lean on the cases before it. One shuffled
# run checks that and the cases themselves, in half the time of a run in each order.
if runs tests; then
  seed="${KV_SHUFFLE_SEED:-20261215}"
  echo "== tests, each program's cases shuffled (GTEST_RANDOM_SEED=$seed)"
  GTEST_SHUFFLE=1 GTEST_RANDOM_SEED="$seed" run_ctest "$build" --label-exclude 'corpus|xvfb' "$@"
fi
if runs corpora; then
  echo "== fuzz corpora"
  run_ctest "$build" --label-regex corpus
fi
# The few cases that need a real X server, on a virtual one of their own.
if runs xvfb; then
  echo "== tests under Xvfb"
  if command -v xvfb-run >/dev/null; then
    hold_background_builds
    (cd "$build" && QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
      ctest --output-on-failure --label-regex xvfb) || failed=1
    resume_background_builds
  else
    echo "test.sh: xvfb-run is missing; the xvfb cases did not run" >&2
    failed=1
  fi
fi

if runs tsan || runs asan; then finish_sanitizer_builds; fi
if runs tsan; then
  # ThreadSanitizer: the report of a race makes the case exit non-zero (tests/tsan.supp lists what
  # of Qt's own is ignored, and why).
  echo "== thread tests under ThreadSanitizer"
  # Each suite's selected cases run in one process; the test names are the suites', so the labels
  # choose the programs and the build itself has registered only the selected cases.
  TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1" \
    run_ctest "$tsan" --label-regex "$tsan_labels"
  # A case whose file the selection missed would silently not run: the main build lists them all.
  if runs tests; then
    main_count=0
    for label in ${tsan_labels//|/ }; do
      cases="$(cd "$build" && "tests/test_$label" --gtest_list_tests | list_cases | grep -cE "$thread_cases" || true)"
      main_count=$((main_count + cases))
    done
    # The cases the ThreadSanitizer run's filters select: the registered tests' own filters, those of
    # one program joined into one (a case two of them select counts once), each program asked once
    # for its list instead of its run: an instrumented program takes seconds to start.
    declare -A tsan_filters=()
    while read -r program filter; do
      tsan_filters[$program]+="${tsan_filters[$program]:+:}${filter#--gtest_filter=}"
    done < <(cd "$tsan" && ctest -N -V --label-regex "$tsan_labels" |
      sed -n 's/^[0-9]*: Test command: \([^ ]*\) "\(--gtest_filter=[^"]*\)"$/\1 \2/p')
    tsan_count=0
    for program in "${!tsan_filters[@]}"; do
      cases="$("$program" "--gtest_filter=${tsan_filters[$program]}" --gtest_list_tests | list_cases | wc -l)"
      tsan_count=$((tsan_count + cases))
    done
    if [ "$main_count" != "$tsan_count" ]; then
      echo "test.sh: the ThreadSanitizer build has $tsan_count of the $main_count thread cases" >&2
      failed=1
    else
      echo "test.sh: the ThreadSanitizer run selected all $tsan_count thread cases"
    fi
  fi
fi

if runs asan; then
  # AddressSanitizer and UBSan: the corpora through the readers. Any report ends the process with
  # a failure; tests/lsan.supp ignores the one leak of Qt's offscreen platform plugin.
  echo "== fuzz corpora under AddressSanitizer and UBSan"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
    run_ctest "$asan" --label-regex corpus
fi

exit "$failed"
