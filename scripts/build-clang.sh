#!/usr/bin/env bash
# Builds every target (programs, libraries, tests and benchmarks) with clang, so that the tree keeps
# compiling with both compilers; nothing is run.
#
#   scripts/build-clang.sh [BUILD_DIR]      (default build-clang)
#
# The cheapest settings that still compile and link everything: no optimisation and no debug
# information. The Debug type keeps the assertions, which the RelWithDebInfo build leaves out, in
# what clang compiles.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang}

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 "${launcher[@]}"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$build" --parallel "$jobs"
