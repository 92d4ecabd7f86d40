#!/usr/bin/env bash
# Checks the levels of the source tree against the table in src/README.md: a folder includes
# only its own files and folders of lower levels, so no include points back up and folders on
# one level do not include each other. Every folder of src/ must be in the table.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A level
while IFS='|' read -r _ number folders _; do
  number="${number// /}"
  [[ "$number" =~ ^[0-9]+$ ]] || continue
  for folder in $(grep -o '`[a-z_]*/`' <<<"$folders" | tr -d '`/'); do
    level[$folder]=$number
  done
done <src/README.md

status=0
for dir in src/*/; do
  folder="$(basename "$dir")"
  if [[ -z "${level[$folder]:-}" ]]; then
    echo "src/$folder/ is missing from the level table in src/README.md"
    status=1
    continue
  fi
  while IFS= read -r hit; do
    file="${hit%%:*}"
    target="${hit##*#include \"}"
    target="${target%/}"
    [[ "$target" == "$folder" ]] && continue
    if [[ -z "${level[$target]:-}" ]]; then
      echo "$file includes $target/, which is not in the level table"
      status=1
    elif ((level[$target] >= level[$folder])); then
      echo "$file ($folder, level ${level[$folder]}) includes $target/ (level ${level[$target]})"
      status=1
    fi
  done < <(grep -Ho '#include "[a-z_]*/' "$dir"* || true)
done
if ((status == 0)); then echo "levels: every include points down"; fi
exit "$status"
