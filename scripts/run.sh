#!/usr/bin/env bash
# Sets up, builds everything, reads the example project file and scheme with the checking tool
# (arguments after the script's name go to the tool, --roundtrip for one), and indexes the folder of
# examples into a store in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
./build/bench/loomfile-check project "$@" examples/Example.xcodeproj/project.pbxproj
./build/bench/loomfile-check scheme "$@" examples/Example.xcodeproj/xcshareddata/xcschemes/Example.xcscheme
./build/bench/loomfile-check bundle examples/Example.xcodeproj
./build/index/command/orvanta-index examples --store build/examples.sqlite
