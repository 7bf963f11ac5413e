#!/usr/bin/env bash
# Builds test suites with the address and undefined-behaviour sanitizers and runs them.
#
#   scripts/sanitize.sh [clang|gcc] [--core] [--thread] [BUILD_DIR]
#
# The address sanitizer's leak check takes the suppressions of scripts/lsan.supp; --thread uses
# ThreadSanitizer instead, with the suppressions of scripts/tsan.supp (each file says why an entry
# is there).
#
# clang (the default) also checks the classes behind casts, which gcc's checks miss. --core builds
# and runs only the suites of the project-file package and of the platform layers below it
# (no Qt, no network), as CI does; without it every suite runs.
set -euo pipefail
cd "$(dirname "$0")/.."

compiler=clang
core=0
thread=0
build=""
for argument in "$@"; do
    case "$argument" in
    clang | gcc) compiler=$argument ;;
    --core) core=1 ;;
    --thread) thread=1 ;;
    -*) echo "usage: scripts/sanitize.sh [clang|gcc] [--core] [--thread] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$argument ;;
    esac
done
if [ "$compiler" = clang ]; then cc=clang; cxx=clang++; else cc=gcc; cxx=g++; fi
sanitizers=address,undefined
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ "$thread" = 1 ]; then
    sanitizers=thread
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    build=${build:-build-tsan-$compiler}
fi
build=${build:-build-sanitize-$compiler}

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_BUILD_BENCH=OFF \
    "${launcher[@]}" "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$sanitizers" \
    "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=$sanitizers"

targets=()
if [ "$core" = 1 ]; then
    targets=(--target
        loomfile_core_tests loomfile_objects_tests loomfile_project_tests loomfile_writer_tests
        orvanta_regression_tests orvanta_plist_tests orvanta_coding_tests orvanta_fs_tests
        orvanta_concurrency_tests orvanta_crypto_tests orvanta_uuid_tests orvanta_dispatch_tests
        orvanta_promise_tests orvanta_notifications_tests orvanta_defaults_tests
        orvanta_container_tests orvanta_bookmark_tests)
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$build" --parallel "$jobs" "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp"
# Suites that were not built appear as "<target>_NOT_BUILT" and are left out; so is the install
# test and the orvanta program's check when only the core suites were built, as they need every
# program.
exclude='_NOT_BUILT$'
[ "$core" = 1 ] && exclude="$exclude|^install_layout\$|^orvanta_program\$"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 -E "$exclude"
