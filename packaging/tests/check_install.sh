#!/usr/bin/env bash
# Installs the build into a temporary prefix whose path holds a space and checks what lies where:
# programs, the shared library they find through their run path, the companion's information,
# the demo examples, desktop entries naming the installed programs, and icons.
# Arguments: BUILD COMPANION_VERSION "PROGRAMS" BINDIR LIBDIR COMPANIONDIR RESOURCESDIR DATADIR
set -euo pipefail
build=$1 version=$2 programs=$3 bindir=$4 libdir=$5 companiondir=$6 resourcesdir=$7 datadir=$8

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/my prefix"
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() { [ -f "$prefix/$1" ] || fail "missing $1"; }

expect_file "$libdir/libkithbay.so"

has() { [[ ";$programs;" == *";$1;"* ]]; }
for program in orvanta orvanta-index peekwell-preview traybell; do
  has "$program" || continue
  path="$prefix/$bindir/$program"
  [ "$program" = traybell ] && path="$prefix/$companiondir/traybell"
  if [ ! -x "$path" ]; then
    fail "missing or not executable: $path"
    continue
  fi
  # The shared library comes from the installation, not from the build.
  resolved=$(env -u LD_LIBRARY_PATH ldd "$path" | sed -n 's/^[[:space:]]*libkithbay\.so => \(.*\) (0x[0-9a-f]*)$/\1/p')
  if [ -n "$resolved" ] && [ "$(realpath "$resolved")" != "$(realpath "$prefix/$libdir/libkithbay.so")" ]; then
    fail "$program finds Kithbay at '$resolved'"
  fi
  if env -u LD_LIBRARY_PATH ldd "$path" | grep -q "not found"; then
    fail "$program misses a library: $(ldd "$path" | grep 'not found')"
  fi
done

# orvanta-index runs from the installation.
if has orvanta-index; then
  status=0
  env -u LD_LIBRARY_PATH "$prefix/$bindir/orvanta-index" > "$scratch/out" 2>&1 || status=$?
  grep -q "^usage: orvanta-index FOLDER" "$scratch/out" || fail "orvanta-index did not run: $(cat "$scratch/out")"
  [ "$status" -ne 0 ] || fail "orvanta-index without a folder succeeded"
fi

# orvanta runs from the installation (a wrong argument is told before any window is made).
if has orvanta; then
  status=0
  env -u LD_LIBRARY_PATH "$prefix/$bindir/orvanta" --no-such-option > "$scratch/out" 2>&1 || status=$?
  grep -q "^usage: orvanta " "$scratch/out" || fail "orvanta did not run: $(cat "$scratch/out")"
  [ "$status" -eq 2 ] || fail "orvanta with a wrong argument ended with $status"
fi

# Demo mode's examples: "Example Projects/<E>/<E>.xcodeproj".
expect_file "$resourcesdir/Example Projects/Example/Example.xcodeproj/project.pbxproj"

entry_exec() { sed -n 's/^Exec=//p' "$prefix/$datadir/applications/$1.desktop"; }
check_entry() { # identifier program-path
  expect_file "$datadir/applications/$1.desktop"
  expect_file "$datadir/icons/hicolor/scalable/apps/$1.svg"
  [ "$(entry_exec "$1")" = "\"$prefix/$2\"" ] || fail "$1.desktop runs '$(entry_exec "$1")'"
  if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$prefix/$datadir/applications/$1.desktop" || fail "$1.desktop is not valid"
  fi
}
if has orvanta; then
  check_entry com.dunmorrow.Orvanta "$bindir/orvanta"
fi
if has traybell; then
  check_entry com.dunmorrow.Orvanta.Traybell "$companiondir/traybell"
  info="$prefix/$companiondir/traybell.plist"
  expect_file "$companiondir/traybell.plist"
  grep -A1 "<key>CFBundleShortVersionString</key>" "$info" | grep -q "<string>$version</string>" ||
    fail "traybell.plist does not give the version $version"
fi

# Every installed file is in the manifest, so that the installation can be removed.
while IFS= read -r file; do
  [ -e "$file" ] || fail "the manifest names $file, which is not there"
done < "$build/install_manifest.txt"
[ "$(find "$prefix" -type f | wc -l)" -eq "$(sort -u "$build/install_manifest.txt" | wc -l)" ] ||
  fail "installed files and the manifest differ"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); install log:"
  cat "$scratch/install.log"
  exit 1
fi
echo "install layout ok"
