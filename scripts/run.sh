#!/usr/bin/env bash
# Builds everything and starts the main program from the program directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build/bin
# The embedded browser refuses to start as root inside its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
exec ./brivale
