#!/usr/bin/env bash
# Runs every libFuzzer target of BUILD_DIR for SECONDS seconds each, one target at a time on
# as many processes as there are cores (FUZZ_JOBS overrides), all fuzzing one copy of its seed
# corpus and of the inputs kept in tests/crashers, so the repository is never written to. The
# processes of a target pick up each other's new inputs as they go. Fails when a target finds
# a crash, leak, timeout, out-of-memory or undefined behaviour; the finding is copied to
# BUILD_DIR/fuzz-findings/TARGET/. Prints each target's runs, in all and per process.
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

# Starts worker N of target NAME in the background; it leaves its log, status and findings in
# the target's folder.
start_worker() {
  local name="$1" n="$2" dir="$work/$1"
  local binary="$build/tests/fuzz/fuzz_$name"
  # Undefined behaviour aborts (the build uses -fno-sanitize-recover); a leak or a single
  # allocation above the limit is a finding too. The target's own work folder goes into TMPDIR,
  # which is removed with the rest, also after a crash. Freed memory is held back from reuse
  # for 64 MB, many runs' worth, rather than the default 256 MB: the larger quarantine only
  # keeps the process touching fresh pages, a quarter of the preparation target's time.
  # The picture targets share the PNG dictionary; the others have their own.
  local dict="$root/tests/fuzz/png.dict"
  if [ -f "$root/tests/fuzz/$name.dict" ]; then dict="$root/tests/fuzz/$name.dict"; fi
  mkdir -p "$dir/tmp$n"
  (
    status=0
    cd "$dir" && TMPDIR="$dir/tmp$n" UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64 \
      "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=1024 -max_len=16384 \
      -dict="$dict" -print_final_stats=1 -artifact_prefix="$dir/artifacts/$n-" "$dir/corpus" \
      >"$dir/log$n" 2>&1 || status=$?
    echo "$status" >"$dir/status$n"
  ) &
}

# Runs target NAME on every worker and reports it; returns 1 when it found anything.
fuzz_target() {
  local name="$1" dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp -r "$root/tests/fuzz/corpus/$name/." "$dir/corpus/"
  if [ -d "$root/tests/crashers/$name" ]; then
    cp -r "$root/tests/crashers/$name/." "$dir/corpus/"
  fi
  local n
  for ((n = 1; n <= workers; n++)); do start_worker "$name" "$n"; done
  wait

  local status=0 total=0 each="" runs
  for ((n = 1; n <= workers; n++)); do
    [ "$(cat "$dir/status$n" 2>/dev/null || echo 1)" -eq 0 ] || status=1
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log$n" | tail -1)
    total=$((total + ${runs:-0}))
    each="$each${each:+ + }${runs:-?}"
  done
  local findings
  findings=$(find "$dir/artifacts" -type f | wc -l)
  echo "fuzz_$name: $total runs in ${seconds}s ($each), exit status $status, $findings finding(s)"
  if [ "$status" -eq 0 ] && [ "$findings" -eq 0 ]; then return 0; fi
  mkdir -p "$build/fuzz-findings/$name"
  for ((n = 1; n <= workers; n++)); do
    cp "$dir/log$n" "$build/fuzz-findings/$name/log$n" 2>/dev/null || true
    grep -E 'ERROR|SUMMARY|runtime error|what\(\)|Test unit written' "$dir/log$n" | head -20 || true
  done
  find "$dir/artifacts" -type f -exec cp {} "$build/fuzz-findings/$name/" \;
  echo "fuzz_$name: logs and inputs kept in $build/fuzz-findings/$name" >&2
  return 1
}

# A target has every core in turn rather than one core beside another target: its runs add
# up, and its processes share what each finds.
workers="${FUZZ_JOBS:-$(nproc)}"
failed=0
for name in "${targets[@]}"; do
  fuzz_target "$name" || failed=1
done
exit "$failed"
