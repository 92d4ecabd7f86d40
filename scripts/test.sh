#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then short fuzz runs. The emulated-screen
# rows run in the normal build only: under the sanitizers they would repeat the emulator's minutes
# for code the executable's own tests already cover there, and CI has to stay within its time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -un)}"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
jobs="$(nproc)"

echo "== format"
bash scripts/check_format.sh

echo "== levels"
bash scripts/check_levels.sh

echo "== build and test"
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== package"
bash scripts/check_package.sh build

echo "== sanitizer build and test (address, undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCHROMALINE_SANITIZE=address,undefined \
  -DCHROMALINE_BUILD_BENCH=OFF -DCHROMALINE_BUILD_FUZZ=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -E '^Covered/EmulatedScreenTest\.'

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing (bounded)"
  bash scripts/fuzz.sh build-asan "${CHROMALINE_FUZZ_SECONDS:-30}"
fi
echo "== all tests passed"
