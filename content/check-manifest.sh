#!/usr/bin/env bash
# Lists the files named in the content manifest that the built content folder lacks, and the
# built files that the manifest does not name. Exits 1 when anything named is missing.
#   check-manifest.sh MANIFEST CONTENT_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 MANIFEST CONTENT_DIR" >&2
  exit 2
fi
manifest=$1
dir=$2

missing=0
total=0
while IFS= read -r name || [ -n "$name" ]; do
  case "$name" in '' | '#'*) continue ;; esac
  total=$((total + 1))
  if [ ! -f "$dir/$name" ]; then
    echo "missing: $name"
    missing=$((missing + 1))
  fi
done <"$manifest"

if [ -d "$dir" ]; then
  for path in "$dir"/*; do
    [ -f "$path" ] || continue
    name=$(basename "$path")
    if ! grep -qxF "$name" "$manifest"; then
      echo "not in manifest: $name"
    fi
  done
fi

echo "content: $((total - missing)) of $total manifest files present, $missing missing"
[ "$missing" -eq 0 ]
