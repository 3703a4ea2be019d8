#!/usr/bin/env bash
# Takes a picture of the start-up splash under a virtual X server.
# Usage: scripts/screenshots/splash.sh [output.png] [skin name]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots/splash.png}
SKIN=${2:-Flat dark}

cmake --build "$BUILD_DIR" --target splash_screenshot -j 4
mkdir -p "$(dirname "$OUTPUT")"
PROGRAM=$(find "$BUILD_DIR" -name splash_screenshot -type f -perm -u+x | head -n 1)

xvfb-run -a -s "-screen 0 640x400x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" "$OUTPUT" "$SKIN"
echo "saved $OUTPUT"
