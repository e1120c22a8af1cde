#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test: the
# tests that run threads under ThreadSanitizer, then everything under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the whole tree built
# with clang and its fuzz entries run briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
jobs=$(nproc)
# Compiler-cache hits across clones and work trees: paths are hashed relative
# to the tree, not where it lies.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Line tables are all a sanitizer's report needs; full debug information made
# the sanitized builds several times larger (13 GB for the AddressSanitizer one).
debug_flags="-g1 -O1"
# Each build tree takes several gigabytes: once its tests have passed it is
# removed, so the run never holds more than one (ORRIN_KEEP_BUILDS=1 keeps
# them, for work on the tree between runs). The compiler cache is bounded too.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
done_with() {
  if [ "${ORRIN_KEEP_BUILDS:-0}" != 1 ]; then rm -rf "$1"; fi
}

# ThreadSanitizer cannot share a build with AddressSanitizer, so it has a build
# of its own with the binaries that hold threaded tests. Deadlock detection
# stays on, and the first report stops the run.
#
# Binaries run whole, one name per line: the data model's thread-safe values
# and proxies, the Audio Unit stand-ins, the audio tests (the MIDI sort's stack
# probe runs on a thread of its own), the script JIT (compilation and release
# from several threads, the native stack bound on a small thread), the
# platform stand-ins (run loops, threads, pools), the script threads and their
# messages, the Audio Unit shell (transport asked from several threads), the
# plug-in core (values crossing between a writer and the audio thread), the
# script filter (its script thread), the skin widget (its timer thread), the
# widgets (commands posted to a widget from another thread), the
# VST 2 and VST 3 hosts (a hosted plug-in's automation from a thread of its
# own, the VST 3 processor's timers on their shared loop and its flushes on
# the main thread), the plug-in skin GUI (suspended from a host thread), the
# skin actions (URL loading and directory scans on threads of their own), the
# validation run at level 1 (instances opened on eight threads at once, values
# set and editors opened while another thread renders).
tsan_whole=(
  datamodel_tests
  audiounit_tests
  au_shell_tests
  audio_tests
  plugin_tests
  jit_tests
  platform_tests
  script_tests
  product_tests
  skin_ui_tests
  gui_tests
  hosting_tests
  actions_tests
  au_validation_tests
)
# Binaries whose threaded tests run one test per process: the sanitizer
# remembers the lock order of a mutex after it is gone, and a later test's
# mutex at the same address would inherit it. Of the foundation, the suites of
# threads, locks, events, invokers, message loops, timers, the worker pool,
# cross-thread events, shared reference counts and dynamic objects (a new suite
# that starts threads is added here); of the formulas, the builds that run in
# parallel or on a small stack; of the drawing core, the graphic resources
# cache shared by the threads of plug-in instances; of the skin parser, the
# expansions that run on a small stack; of the plug-in skin GUI, every test
# (its skin widgets and dialogs free locks whose addresses the next test's
# invokers and message loops take).
tsan_per_test=(core_tests math_tests graphics_tests skin_tests plugin_gui_tests)
core_suites="ThreadTest|CriticalSectionTest|LockedListTest|EventTest|WaitableEventTest"
core_suites+="|MutexThreadInvokerTest|MainThreadInvokerTest|OSXThreadInvokerTest|ThreadInvokerSerializerTest"
core_suites+="|MessageLoop|MessageLoopTimers|SharedMessageLoop"
core_suites+="|OSXTimerProviderTest|ThreadedTimer|TimerWithThreadSynchronization|TimerCommandAdapterTest|TimerSerializerTest"
core_suites+="|WorkerThreadsPool|WorkgroupJoinTokenTest|SingleThreadInvokerTest|EventProviderMTProxyTest|MTEventProviderTest|RefCounts"
core_suites+="|CDynamicObject|FileMessageLogThreadsTest"
math_tests="(FormulaBuilderTest\.(BuildsRunInParallel|TheDeepestAcceptedTextsBuildOnA512KBStack)|FormulaTreeTest\.AThreadThatParsedALongTextThenAShortOneLeavesNothingBehind)"
graphics_suites="GraphicResourcesManagerThreadsTest"
skin_suites="SkinParserSmallStackTest|ActionTriggerThreadsTest|SkinModelMTExposureThreadsTest"
skin_suites+="|WorkerSkinModelThreadsTest|WorkerModelElementThreadsTest"
threaded="^(($(IFS='|'; echo "${tsan_whole[*]}"))\$|core_tests\.($core_suites)\.|math_tests\.$math_tests\$"
threaded+="|graphics_tests\.($graphics_suites)\.|skin_tests\.($skin_suites)\.|plugin_gui_tests\.)"

tsan=${ORRIN_TSAN_BUILD_DIR:-$root/build/test-tsan}
cmake -S "$root" -B "$tsan" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" -DCMAKE_C_FLAGS_DEBUG="$debug_flags" \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  -DORRIN_TEST_PER_PROCESS="$(IFS=';'; echo "${tsan_per_test[*]}")" >/dev/null
cmake --build "$tsan" --target "${tsan_whole[@]}" "${tsan_per_test[@]}" --parallel "$jobs"
(cd "$tsan" && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" \
  ctest --output-on-failure --stop-on-failure --parallel "$jobs" -R "$threaded")
done_with "$tsan"

# Faults that depend on timing show in an optimized build, where the sanitizers'
# slower runs hide them: the binaries whose tests run script threads, skin
# workers and plug-in threads run there too, a few times over, and the
# validation run at level 1.
opt=${ORRIN_OPT_BUILD_DIR:-$root/build/test-opt}
opt_threaded=(script_tests skin_tests plugin_tests hosting_tests plugin_gui_tests actions_tests au_validation_tests)
cmake -S "$root" -B "$opt" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$opt" --target "${opt_threaded[@]}" --parallel "$jobs"
(cd "$opt" && ctest --output-on-failure --stop-on-failure --parallel "$jobs" --repeat until-fail:3 \
  -R "^($(IFS='|'; echo "${opt_threaded[*]}"))\$")
done_with "$opt"

build=${ORRIN_BUILD_DIR:-$root/build/test}
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" -DCMAKE_C_FLAGS_DEBUG="$debug_flags" \
  -DORRIN_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
(cd "$build" && ctest --output-on-failure --parallel "$jobs")

# The README's package-making example, as a user types it, against this build.
bash "$root/scripts/readme-example.sh" "$build"
done_with "$build"

# The whole tree compiles with clang too, in the build the fuzz entries come
# from; then every entry is fuzzed for a short while, all at once.
clang_build=${ORRIN_CLANG_BUILD_DIR:-$root/build/clang}
bash "$root/scripts/configure-clang.sh" "$clang_build"
cmake --build "$clang_build" --parallel "$jobs"
ORRIN_CLANG_BUILD_DIR="$clang_build" ORRIN_FUZZ_SKIP_BUILD=1 ORRIN_FUZZ_PARALLEL="$jobs" \
  bash "$root/scripts/fuzz.sh" all 30
