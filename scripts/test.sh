#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite; then, as far as CI's time allows, the
# suites of the project-file package and the platform below it again under the sanitizers, and a
# build of every target with clang.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

# CI stops a run at 90 minutes; we keep it under 45 on 2 cores. Each step measured from scratch on
# 2 cores (taskset -c 0,1) without a compiler cache, on a machine that others' builds kept busy (load
# 5 to 20 on its 8 cores), so the processor time says more than the elapsed:
#   - the gcc build above: 45 minutes (63 of processor time, so about 32 on 2 free cores); the
#     run of the 998 tests: under 2 minutes;
#   - the sanitizer build and run of the core suites (clang): 9 minutes (17 of processor time);
#   - the clang build of every target (-O0, no debug information): 63 minutes (42 of processor
#     time, so about 21 on 2 free cores).
# On 2 cores the optional steps therefore mostly skip; on more (CI's machine has 8) both run. They
# follow in order of value, each when the time it needs is left:
#  - the sanitizer run of the core suites finds memory and undefined-behaviour faults that no other
#    step sees, in the code that reads untrusted files, and it is the cheaper;
#  - the clang build of every target keeps the tree compiling with both compilers (the sanitizer
#    and fuzz builds use clang), and catches what clang alone refuses.
budget=2700

# Runs an optional step when the seconds it needs are left of the budget, and says why when not.
#   optional NAME SECONDS COMMAND...
optional() {
    local name=$1 needed=$2
    shift 2
    if ((budget - SECONDS >= needed)); then
        local start=$SECONDS
        "$@"
        echo "$name: done in $((SECONDS - start)) s."
    else
        echo "$name skipped: ${SECONDS} s of the ${budget} s budget used, it needs about ${needed} s."
    fi
}
optional "Sanitizer run of the core suites" 660 bash scripts/sanitize.sh clang --core
optional "Clang build of every target" 1500 bash scripts/build-clang.sh
