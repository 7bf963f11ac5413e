#!/usr/bin/env bash
# Sets up, builds everything and reads the example project file with the checking tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
./build/bench/loomfile-check project examples/Example.xcodeproj/project.pbxproj "$@"
./build/bench/loomfile-check bundle examples/Example.xcodeproj
