#!/usr/bin/env bash
# Sets up, builds and launches Orvanta on the folder of examples (a project, a workspace, a
# playground and a Swift package), in a profile of its own under build/profile: its preferences,
# store and caches never touch the user's own. The folder is granted as the permission screen
# grants it. Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) Orvanta runs on a virtual X
# server (Xvfb) and saves a picture of its window in build/screenshots/orvanta.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --parallel "${JOBS:-$(nproc)}" --target orvanta

profile="$PWD/build/profile"
export XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
orvanta=(./build/app/orvanta/orvanta --grant-folder "$PWD/examples")

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "${orvanta[@]}"
fi

echo "run: no display; Orvanta runs on a virtual X server and saves a picture of its window."
mkdir -p build/screenshots
exec bash scripts/with-xvfb.sh "${orvanta[@]}" --screenshot build/screenshots/orvanta.png
