#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config git
          libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev nlohmann-json3-dev
          libcurl4-openssl-dev qt6-base-dev qt6-svg-dev fonts-dejavu-core libpcre2-dev
          libsqlite3-dev libtree-sitter-dev libmimalloc-dev dbus
          clang libclang-rt-14-dev) # clang and its sanitizer runtimes, which apt only recommends
# npm fetches the Swift grammar; a machine that has node's own npm needs no Debian one.
command -v npm >/dev/null || packages+=(npm)
source "$(dirname "$0")/lib.sh"
install_missing "${packages[@]}"
bash "$(dirname "$0")/fetch-grammar.sh"
