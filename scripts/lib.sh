# Shell functions the scripts share; sourced, never run on its own.

# Installs those of the named Debian packages that are not installed yet (through sudo when not root).
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
  fi
}

# The X server, Qt's X11 platform and a font the pictures can rely on.
install_xvfb() {
  install_missing xvfb qt6-qpa-plugins libxcb-cursor0 fonts-dejavu-core
}

# Starts a virtual X server (Xvfb) on the first free display with a screen of SIZE (WIDTHxHEIGHTxDEPTH),
# its output in LOG, and waits until it takes connections. Sets xvfb_display (":N") and xvfb_pid;
# the caller stops the server. Fails with the server's output when it ends before that.
#   start_xvfb SIZE LOG
start_xvfb() {
  local size=$1 log=$2 number=99
  # The first display without a lock file or a socket.
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
    number=$((number + 1))
  done
  Xvfb ":$number" -screen 0 "$size" -nolisten tcp >"$log" 2>&1 &
  xvfb_pid=$!
  xvfb_display=":$number"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X${number}" ] && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$log" >&2; return 1; }
    sleep 0.1
  done
}
