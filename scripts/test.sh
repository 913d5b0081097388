#!/usr/bin/env bash
# Builds everything and runs every test, the benchmarks' smoke runs and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1

# The fuzz targets need clang with sanitizers: their own build tree, built beside the main build
# (a few files), then every target for 100 seconds side by side once the tests are done. Run beside
# the main build and the tests, they got half the machine and half their inputs per second.
fuzz_log=build-fuzz/fuzz.log
mkdir -p build-fuzz
(
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DBRIVALE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVALE_WERROR=ON >/dev/null &&
  cmake --build build-fuzz -j"$(nproc)"
) >"$fuzz_log" 2>&1 &
fuzz_build_pid=$!

# Debug and Release builds warn of things the tests' build does not see (a possible cut of a
# formatted text, an overlap at -O3): both are built too, at low priority, and a warning fails the run.
warnings_log=build-debug/warnings.log
mkdir -p build-debug
(
  for type in Debug Release; do
    dir=build-$(echo "$type" | tr '[:upper:]' '[:lower:]')
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type -DBRIVALE_WERROR=ON >/dev/null &&
      nice cmake --build "$dir" -j"$(nproc)" || { echo "the $type build failed"; exit 1; }
  done
) >"$warnings_log" 2>&1 &
warnings_build_pid=$!

# The tests get a temporary folder of their own, which they must leave empty: what one leaves there
# is named and fails the run.
suite_tmp=$(mktemp -d)
trap 'rm -rf "$suite_tmp"' EXIT
# Open to every user as /tmp is: some tests run a child as another user.
chmod 1777 "$suite_tmp"
status=0
if bash scripts/build.sh; then
  TMPDIR=$suite_tmp ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 900 || status=1
  if [ -n "$(ls -A "$suite_tmp")" ]; then
    echo "the tests left these in their temporary folder:"; ls -A "$suite_tmp" | head -n 40; status=1
  fi
else
  echo "build failed"; status=1
fi

if ! wait "$warnings_build_pid"; then
  echo "the Debug or Release build failed:"; tail -n 80 "$warnings_log"; status=1
fi

if wait "$fuzz_build_pid" && bash store/fuzz/run.sh build-fuzz 100 >>"$fuzz_log" 2>&1; then
  tail -n 6 "$fuzz_log"
else
  echo "fuzzing failed:"; tail -n 80 "$fuzz_log"; status=1
fi
exit $status
