#!/usr/bin/env bash
# Makes seed folders for the fuzz targets from the corpus's project files and the hostile shapes.
# The project-file and text targets read their thread count from an input's first byte, so their
# seeds carry one (3: four threads). Usage: make_seeds.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
corpus="$(dirname "$0")/../../../shared/corpus"
shape="$build/tests/regression/regression-shape"
mkdir -p "$out/pbxproj" "$out/text" "$out/xml" "$out/binary"

with_threads() { # FILE OUT: the file behind a thread-count byte
    { printf '\003'; cat "$1"; } > "$2"
}

for file in "$corpus"/pbxproj/*; do
    name=$(basename "$file")
    with_threads "$file" "$out/pbxproj/$name"
    with_threads "$file" "$out/text/$name"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$shape" nested-groups 2000 > "$tmp/nested-groups"
"$shape" invalid-utf8-text > "$tmp/invalid-utf8-text"
"$shape" invalid-utf8-xml > "$tmp/invalid-utf8-xml"
"$shape" invalid-utf8-binary > "$tmp/invalid-utf8-binary"
"$shape" shared-references 4096 63 > "$tmp/shared-references"
"$shape" short-texts-in-settings 20000 > "$tmp/short-texts-in-settings"
for file in "$tmp"/*; do
    with_threads "$file" "$out/pbxproj/$(basename "$file")"
done
with_threads "$tmp/nested-groups" "$out/text/nested-groups"
cp "$tmp/invalid-utf8-xml" "$out/xml/"
cp "$tmp/invalid-utf8-binary" "$tmp/shared-references" "$out/binary/"
