#!/usr/bin/env bash
# Runs one command on a virtual X server of its own (Xvfb, on the first free display), with Qt's
# X11 platform, and stops the server when the command ends. Installs the server, Qt's X11 platform
# and a font when they are missing.
#   bash scripts/with-xvfb.sh COMMAND [ARGUMENT]...
set -euo pipefail

missing=()
for p in xvfb qt6-qpa-plugins libxcb-cursor0 fonts-dejavu-core; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

log=$(mktemp)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

display=99
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display}" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done

DISPLAY=":$display" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY= "$@"
