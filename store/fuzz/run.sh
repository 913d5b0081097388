#!/usr/bin/env bash
# Runs every fuzz target side by side for a number of seconds each, on copies of their seed
# corpora, with inputs up to 1 MB; exits non-zero when one of them finds a failing input.
# Usage: run.sh <fuzz build dir> <seconds> [target ...]   (targets: the *_fuzzer names without it)
set -uo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ini_read project_open library_file sub_program upgrade version_file)
# Corpora and the targets' scratch files in memory where the machine has it: on disk every new
# unit and every rewritten scratch file waits for the file system.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d -p /dev/shm); else scratch=$(mktemp -d); fi
trap 'rm -rf "$scratch"' EXIT

# A slow input is a failure too: the file-based targets may take longer per input.
declare -A timeout=([ini_read]=5 [project_open]=5 [version_file]=5 [library_file]=10 [sub_program]=20 [upgrade]=10)

pids=()
for t in "${targets[@]}"; do
  fuzzer=$build/bin/${t}_fuzzer
  [ -x "$fuzzer" ] || { echo "no $t fuzzer in $build" >&2; exit 2; }
  mkdir -p "$scratch/$t/artifacts"
  cp -r "$here/corpus/$t" "$scratch/$t/corpus"
  TMPDIR="$scratch/$t" "$fuzzer" -max_total_time="$seconds" -max_len=1048576 -timeout="${timeout[$t]:-10}" -rss_limit_mb=2048 \
    -artifact_prefix="$scratch/$t/artifacts/" -print_final_stats=1 "$scratch/$t/corpus" >"$scratch/$t/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  rc=$?
  runs=$(grep -m1 'stat::number_of_executed_units' "$scratch/$t/log" | awk '{print $2}')
  rate=$(grep -m1 'stat::average_exec_per_sec' "$scratch/$t/log" | awk '{print $2}')
  echo "$t: ${runs:-0} inputs, ${rate:-0} per second"
  # A slow or timed-out input is run again alone, and only one that is slow again fails the run: a
  # pause of the whole machine (a virtual machine being snapshotted) made every target report one.
  stalled=0
  for a in "$scratch/$t/artifacts"/slow-unit-* "$scratch/$t/artifacts"/timeout-*; do
    [ -e "$a" ] || continue
    if TMPDIR="$scratch/$t" "$build/bin/${t}_fuzzer" -timeout="${timeout[$t]:-10}" -rss_limit_mb=2048 "$a" >>"$scratch/$t/log" 2>&1; then
      echo "$t: $(basename "$a") ran in time alone (the machine had stalled)"; rm -f "$a"; stalled=1
    fi
  done
  [ $stalled -eq 1 ] && [ -z "$(ls -A "$scratch/$t/artifacts")" ] && rc=0
  if [ $rc -ne 0 ] || [ -n "$(ls -A "$scratch/$t/artifacts")" ]; then
    echo "$t found failing inputs:" >&2
    tail -n 40 "$scratch/$t/log" >&2
    for a in "$scratch/$t/artifacts"/*; do [ -e "$a" ] && { echo "--- $(basename "$a"):" >&2; base64 "$a" | head -c 4000 >&2; echo >&2; }; done
    status=1
  fi
done
exit $status
