#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config git
          libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev nlohmann-json3-dev
          libcurl4-openssl-dev qt6-base-dev qt6-svg-dev fonts-dejavu-core libpcre2-dev
          libsqlite3-dev libtree-sitter-dev libmimalloc-dev dbus
          clang libclang-rt-14-dev) # clang and its sanitizer runtimes, which apt only recommends
missing=()
# npm fetches the Swift grammar; a machine that has node's own npm needs no Debian one.
command -v npm >/dev/null || packages+=(npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
bash "$(dirname "$0")/fetch-grammar.sh"
