#!/usr/bin/env bash
# Rewrites the expected files of the golden cases (tests/golden/cases.txt) with what the built
# tool writes now. Run it only when a change of output is intended, and look at the diff.
#
#   bash scripts/update_golden.sh [path/to/chromaline-cli]   # default build/src/chromaline-cli
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/src/chromaline-cli}"
[ -x "$cli" ] || { echo "update_golden.sh: $cli: not built" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

trim() {
  local s="${1#"${1%%[![:space:]]*}"}"
  echo "${s%"${s##*[![:space:]]}"}"
}

while IFS='|' read -r name picture options; do
  case "$name" in '' | '#'*) continue ;; esac
  name="$(trim "$name")"
  picture="$(trim "$picture")"
  out="$root/tests/golden/$name"
  rm -rf "$out"
  mkdir -p "$out"
  # {out} stands for the case's output folder; files other than the four stay in the scratch.
  read -r -a args <<<"${options//\{out\}/$scratch}"
  "$cli" -o "$out" "${args[@]}" "$root/$picture" >"$out/status.txt"
  echo "$name: $(head -c 60 "$out/status.txt" | head -n 1)..."
done <"$root/tests/golden/cases.txt"
