#!/usr/bin/env bash
# Builds Orvanta, indexes the examples folder into a temporary store and saves a picture of each
# screen under build/screenshots/, drawn on a real (virtual) X server.
#   bash scripts/screenshots.sh [--screen NAME]... [--app]   (all screens and the application without
#   arguments; --list names the screens; --app: the running application, saved as orvanta-app.png)
# A new window adds its screens as a source file in screenshots/; nothing here changes.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib.sh

# --app asks for the picture of the application itself; without any argument it is taken too.
want_app=0
only_app=0
screen_args=()
for a in "$@"; do
  if [ "$a" = --app ]; then want_app=1; else screen_args+=("$a"); fi
done
[ $# -eq 0 ] && want_app=1
[ $want_app -eq 1 ] && [ $# -gt 0 ] && [ ${#screen_args[@]} -eq 0 ] && only_app=1
set -- ${screen_args[@]+"${screen_args[@]}"}

bash scripts/setup.sh
install_xvfb

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j"${JOBS:-3}" --target orvanta-index orvanta-screenshots orvanta

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Grants a folder to Orvanta in the profile the environment names, as the permission screen grants
# one: Orvanta's store keeps the granted folder's projects alone. Orvanta's first run indexes it.
grant() {
  QT_QPA_PLATFORM=offscreen ./build/app/orvanta/orvanta --grant-folder "$1" --screenshot "$work/granted.png" \
    >/dev/null || { echo "screenshots: Orvanta could not be granted $1" >&2; exit 1; }
}

# The indexing run keeps its preferences and its store (in the group container, where the
# default tags are put in on first use) under these folders, never the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
grant examples
./build/index/command/orvanta-index examples
store=$(find "$work/data" -name Orvanta.sqlite -print -quit)
[ -n "$store" ] || { echo "screenshots: the indexing run left no store" >&2; exit 1; }

start_xvfb 1920x1400x24 "$work/xvfb.log"

mkdir -p build/screenshots
if [ $only_app -eq 0 ]; then
DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb \
  ./build/screenshot-program/orvanta-screenshots --out build/screenshots --store "$store" "$@"
fi

# The item lists, over a richer folder: the examples, two real projects from the corpus, both as
# git checkouts (one on a branch, one detached), and an iOS application for the iOS filter.
lists_wanted() {
  [ $only_app -eq 1 ] && return 1
  [ $# -eq 0 ] && return 0
  for a in "$@"; do [ "$a" = lists ] && return 0; done
  return 1
}
if lists_wanted "$@"; then
  corpus="${ORVANTA_CORPUS_DIR:-/work/shared/corpus}"
  fixture="$work/lists-fixture/Dev"
  mkdir -p "$fixture"
  cp -R examples/. "$fixture/"
  for bundle in Alamofire__Alamofire realm__realm-swift ChenYilong__CYLTabBarController; do
    [ -d "$corpus/bundles/$bundle" ] && cp -R "$corpus/bundles/$bundle" "$fixture/${bundle#*__}"
  done
  mkdir -p "$fixture/Alamofire/.git" "$fixture/realm-swift/.git"
  echo "ref: refs/heads/main" >"$fixture/Alamofire/.git/HEAD"
  echo "4f1c2ab9e07d3b55c2f0c8e1d6a7b9e2f3c4d5a6" >"$fixture/realm-swift/.git/HEAD"
  lists_data="$work/lists-data"
  XDG_CONFIG_HOME="$work/lists-config" XDG_DATA_HOME="$lists_data" grant "$fixture"
  XDG_CONFIG_HOME="$work/lists-config" XDG_DATA_HOME="$lists_data" ./build/index/command/orvanta-index "$fixture"
  lists_store=$(find "$lists_data" -name Orvanta.sqlite -print -quit)
  [ -n "$lists_store" ] || { echo "screenshots: the lists' indexing run left no store" >&2; exit 1; }
  DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$lists_data" \
    ./build/screenshot-program/orvanta-screenshots --out build/screenshots --store "$lists_store" --screen lists
fi

# The application itself, as a user starts it: orvanta in a profile of its own, granted a folder of
# real projects (the examples, and two projects of the corpus when it is there) as the permission
# screen grants one; the window is saved once its first indexing run has ended.
if [ $want_app -eq 1 ]; then
  corpus="${ORVANTA_CORPUS_DIR:-/work/shared/corpus}"
  app_folder="$work/app-fixture/Developer"
  mkdir -p "$app_folder"
  cp -R examples/. "$app_folder/"
  for bundle in Alamofire__Alamofire realm__realm-swift; do
    [ -d "$corpus/bundles/$bundle" ] && cp -R "$corpus/bundles/$bundle" "$app_folder/${bundle#*__}"
  done
  if [ -d "$app_folder/Alamofire" ]; then
    mkdir -p "$app_folder/Alamofire/.git"
    echo "ref: refs/heads/main" >"$app_folder/Alamofire/.git/HEAD"
  fi
  app_profile="$work/app-profile"
  DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY= \
    XDG_CONFIG_HOME="$app_profile/config" XDG_DATA_HOME="$app_profile/data" XDG_CACHE_HOME="$app_profile/cache" \
    ./build/app/orvanta/orvanta --grant-folder "$app_folder" --screenshot build/screenshots/orvanta-app.png
fi
