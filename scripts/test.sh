#!/usr/bin/env bash
# Builds everything and runs every test, the benchmarks' smoke runs and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1

# The fuzz targets need clang with sanitizers: their own build tree, run beside the tests, every
# target for 100 seconds side by side.
fuzz_log=build-fuzz/fuzz.log
mkdir -p build-fuzz
(
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DBRIVALE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build build-fuzz -j"$(nproc)" >/dev/null &&
  bash store/fuzz/run.sh build-fuzz 100
) >"$fuzz_log" 2>&1 &
fuzz_pid=$!

status=0
ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 900 || status=1

if wait "$fuzz_pid"; then
  tail -n 6 "$fuzz_log"
else
  echo "fuzzing failed:"; tail -n 80 "$fuzz_log"; status=1
fi
exit $status
