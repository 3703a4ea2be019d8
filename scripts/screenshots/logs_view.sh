#!/usr/bin/env bash
# Takes a picture of a logs view over a generated event log.
# Usage: scripts/screenshots/logs_view.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots/logs_view.png}
cmake --build "$BUILD_DIR" --target reports_screenshot -j 3
mkdir -p "$(dirname "$OUTPUT")"
PROGRAM=$(find "$BUILD_DIR" -name reports_screenshot -type f -perm -u+x | head -n 1)
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" logs "$OUTPUT"
echo "saved $OUTPUT"
