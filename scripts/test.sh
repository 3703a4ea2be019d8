#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: offscreen, and the
# end-to-end tests that give input through the window system on an Xvfb
# display of their own under openbox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
