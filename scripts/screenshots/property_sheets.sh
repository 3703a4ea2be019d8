#!/usr/bin/env bash
# Takes a picture of the group-box and tree property sheets under a virtual X server.
# Usage: scripts/screenshots/property_sheets.sh [output.png] [skin name]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots/property_sheets.png}
SKIN=${2:-Flat dark}

cmake --build "$BUILD_DIR" --target property_sheets_screenshot -j 3
mkdir -p "$(dirname "$OUTPUT")"
PROGRAM=$(find "$BUILD_DIR" -name property_sheets_screenshot -type f -perm -u+x | head -n 1)

xvfb-run -a -s "-screen 0 960x600x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" "$OUTPUT" "$SKIN"
echo "saved $OUTPUT"
