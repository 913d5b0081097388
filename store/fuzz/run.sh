#!/usr/bin/env bash
# Runs the INI reader fuzzer for a number of seconds on a copy of the seed corpus.
# Usage: run.sh <fuzz build dir> <seconds>; exits non-zero when the fuzzer finds a crash.
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$build/bin/ini_read_fuzzer
[ -x "$fuzzer" ] || fuzzer=$build/store/fuzz/ini_read_fuzzer
[ -x "$fuzzer" ] || { echo "no fuzzer in $build" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$here/corpus" "$scratch/corpus"
mkdir -p "$scratch/artifacts"
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$scratch/artifacts/" -print_final_stats=1 "$scratch/corpus"
status=$?
if [ -n "$(ls -A "$scratch/artifacts")" ]; then
  echo "fuzzer found failing inputs:" >&2
  ls -l "$scratch/artifacts" >&2
  exit 1
fi
exit $status
