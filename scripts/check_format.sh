#!/usr/bin/env bash
# Fails when a C++ source file drifts from the committed .clang-format; lists the files.
set -euo pipefail
cd "$(dirname "$0")/.."
drift=()
while IFS= read -r f; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || drift+=("$f")
done < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [ ${#drift[@]} -gt 0 ]; then
  echo "not clang-format clean (run clang-format -i on them):"
  printf '  %s\n' "${drift[@]}"
  exit 1
fi
echo "clang-format clean"
