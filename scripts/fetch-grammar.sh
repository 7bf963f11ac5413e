#!/usr/bin/env bash
# Fetches the pinned Swift grammar for tree-sitter from the npm registry into build-deps/ (outside git).
# Only the generated parser sources are kept; nothing of the package is run.
set -euo pipefail
cd "$(dirname "$0")/.."

version=0.7.1
# The registry's integrity value for this version; a tarball that does not match is refused.
sha512=a6778a553b866a6681b2aaaa7c1f41bcd42392dce1ff42153d1e788cb07916afc94c34306077745a8ea95726798c06296f3b73abeac9feba4bf6bbb14e64a82b
dest=build-deps/tree-sitter-swift-$version

if [ -f "$dest/src/parser.c" ] && [ -f "$dest/src/scanner.c" ]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "fetch-grammar: npm is needed (scripts/setup.sh installs it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "tree-sitter-swift@$version" >/dev/null)
tarball="$work/tree-sitter-swift-$version.tgz"
echo "$sha512  $tarball" | sha512sum --check --quiet
mkdir -p "$work/x"
tar -xzf "$tarball" -C "$work/x" package/src/parser.c package/src/scanner.c package/src/tree_sitter package/LICENSE
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$work/x/package" "$dest"
