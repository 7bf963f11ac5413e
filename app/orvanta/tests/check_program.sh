#!/usr/bin/env bash
# The orvanta program in a profile of its own on Qt's offscreen platform: a folder granted on the
# command line is kept as the permission screen keeps it, the first indexing run's window is saved,
# the launch counter counts, a second launch hands over to the first and ends, and wrong arguments
# are told.
#   check_program.sh ORVANTA EXAMPLES
set -uo pipefail
orvanta=$1 examples=$2
scratch=$(mktemp -d)
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cp -R "$examples" "$scratch/Developer"
prefs="$XDG_CONFIG_HOME/orvanta/Preferences/orvanta.plist"
is_png() { [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; }
launch_count() { grep -A1 "<key>launchCount</key>" "$prefs" | sed -n 's/.*<integer>\(.*\)<\/integer>.*/\1/p'; }

# A grant and the window after the first run.
status=0
timeout 120 "$orvanta" --grant-folder "$scratch/Developer" --screenshot "$scratch/one.png" > "$scratch/out" 2>&1 || status=$?
if [ "$status" -eq 126 ] || [ "$status" -eq 127 ]; then
  # Missing, not executable, or without its libraries: nothing else can be checked.
  echo "FAIL: $orvanta cannot be started: $(cat "$scratch/out")"
  exit 1
fi
[ "$status" -eq 0 ] || fail "the first launch ended with $status: $(cat "$scratch/out")"
is_png "$scratch/one.png" || fail "the first launch saved no picture"
grep -q "<key>com.dunmorrow.sandbox.bookmark</key>" "$prefs" || fail "the grant stored no bookmark"
[ "$(launch_count)" = 1 ] || fail "launchCount is '$(launch_count)' after one launch"
[ -n "$(find "$XDG_DATA_HOME" -name Orvanta.sqlite)" ] || fail "the run left no store"

# The grant is kept: a second launch needs none.
status=0
timeout 120 "$orvanta" --screenshot "$scratch/two.png" > "$scratch/out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second launch ended with $status: $(cat "$scratch/out")"
is_png "$scratch/two.png" || fail "the second launch saved no picture"
grep -q "<key>com.dunmorrow.sandbox.bookmark</key>" "$prefs" || fail "the bookmark is gone after a second launch"
[ "$(launch_count)" = 2 ] || fail "launchCount is '$(launch_count)' after two launches"

# One instance per profile: a later launch asks the running one to come forward and ends.
"$orvanta" > "$scratch/first.out" 2>&1 &
first=$!
for _ in $(seq 1 100); do
  [ -n "$(find "$XDG_RUNTIME_DIR" -type s 2>/dev/null)" ] && break
  sleep 0.1
done
status=0
timeout 20 "$orvanta" > "$scratch/out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "a second instance ended with $status: $(cat "$scratch/out")"
kill -0 "$first" 2>/dev/null || fail "the first instance ended: $(cat "$scratch/first.out")"
kill "$first"; wait "$first" 2>/dev/null; first=""

# Wrong arguments are told, with no window.
for args in "--no-such-option" "--grant-folder" "--grant-folder $scratch/missing"; do
  status=0
  # shellcheck disable=SC2086
  env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$orvanta" $args > "$scratch/out" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "'orvanta $args' ended with $status: $(cat "$scratch/out")"
done
grep -q "usage: orvanta " <(env -u QT_QPA_PLATFORM "$orvanta" --no-such-option 2>&1) || fail "no usage line"

[ "$failures" -eq 0 ] || exit 1
echo "orvanta: all checks passed"
