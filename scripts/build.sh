#!/usr/bin/env bash
# Configures and builds everything into build/ with all cores; a warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVALE_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
