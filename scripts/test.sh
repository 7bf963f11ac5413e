#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite; then, when CI's time allows, the suites
# of the project-file package and the platform below it again under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

# CI has 30 minutes on 2 cores, and the run above takes 4 to 14 of them. The sanitizer build and
# run of the core suites takes about 7 minutes on 2 cores without a compiler cache (14 minutes of
# processor time); one of every suite takes twice that (27) and does not fit. It runs when 11
# minutes remain.
budget=1800
needed=660
if ((budget - SECONDS >= needed)); then
    bash scripts/sanitize.sh clang --core
else
    echo "Sanitizer run skipped: ${SECONDS} s of ${budget} s used, it needs about ${needed} s."
fi
