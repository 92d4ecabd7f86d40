#!/usr/bin/env bash
# Runs every libFuzzer target of BUILD_DIR for SECONDS seconds each, as many at a time as
# there are cores (FUZZ_JOBS overrides), on a copy of its seed corpus and of the inputs kept in tests/crashers, so the repository is
# never written to. Fails when a target finds a crash, leak, timeout, out-of-memory or
# undefined behaviour; the finding is copied to BUILD_DIR/fuzz-findings/TARGET/.
#
# usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
# The corpus copies, the new inputs found and each target's TMPDIR live in memory (/dev/shm)
# where there is one, so that the disk never sets the pace.
scratch="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=/dev/shm; fi
work="$(mktemp -d "$scratch/chromaline-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT

targets=(png_loader conversion_run prepare palette_file options)
for name in "${targets[@]}"; do
  if [ ! -x "$build/tests/fuzz/fuzz_$name" ]; then
    echo "fuzz: $build/tests/fuzz/fuzz_$name is missing (configure with -DCHROMALINE_BUILD_FUZZ=ON)" >&2
    exit 1
  fi
done
rm -rf "$build/fuzz-findings"

start_target() {
  local name="$1" dir="$work/$1"
  local binary="$build/tests/fuzz/fuzz_$name"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp -r "$root/tests/fuzz/corpus/$name/." "$dir/corpus/"
  if [ -d "$root/tests/crashers/$name" ]; then
    cp -r "$root/tests/crashers/$name/." "$dir/corpus/"
  fi
  # Undefined behaviour aborts (the build uses -fno-sanitize-recover); a leak or a single
  # allocation above the limit is a finding too. The target's own work folder goes into TMPDIR,
  # which is removed with the rest, also after a crash. Freed memory is held back from reuse
  # for 64 MB, many runs' worth, rather than the default 256 MB: the larger quarantine only
  # keeps the process touching fresh pages, a quarter of the preparation target's time.
  # The picture targets share the PNG dictionary; the others have their own.
  local dict="$root/tests/fuzz/png.dict"
  if [ -f "$root/tests/fuzz/$name.dict" ]; then dict="$root/tests/fuzz/$name.dict"; fi
  (
    status=0
    cd "$dir" && TMPDIR="$dir/tmp" UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64 \
      "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=1024 -max_len=16384 \
      -dict="$dict" -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" \
      >"$dir/log" 2>&1 || status=$?
    echo "$status" >"$dir/status"
  ) &
}

# Each target has a core to itself: sharing one would only cut every target's runs.
parallel="${FUZZ_JOBS:-$(nproc)}"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  start_target "$name"
done
wait

failed=0
for name in "${targets[@]}"; do
  dir="$work/$name"
  status="$(cat "$dir/status" 2>/dev/null || echo 1)"
  findings=$(find "$dir/artifacts" -type f | wc -l)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  echo "fuzz_$name: ${runs:-?} runs in ${seconds}s, exit status $status, $findings finding(s)"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=1
    mkdir -p "$build/fuzz-findings/$name"
    cp "$dir/log" "$build/fuzz-findings/$name/log"
    find "$dir/artifacts" -type f -exec cp {} "$build/fuzz-findings/$name/" \;
    grep -E 'ERROR|SUMMARY|runtime error|what\(\)|Test unit written' "$dir/log" | head -20 || true
    echo "fuzz_$name: log and inputs kept in $build/fuzz-findings/$name" >&2
  fi
done
exit "$failed"
