#!/usr/bin/env bash
# Runs one command on a virtual X server of its own (Xvfb, on the first free display), with Qt's
# X11 platform, and stops the server when the command ends. Installs the server, Qt's X11 platform
# and a font when they are missing.
#   bash scripts/with-xvfb.sh COMMAND [ARGUMENT]...
set -euo pipefail

source "$(dirname "$0")/lib.sh"
install_xvfb

log=$(mktemp)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

start_xvfb 1600x1000x24 "$log"

DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY= "$@"
