#!/usr/bin/env bash
# Takes pictures of the remote log browser and the service progress dialog
# under a virtual X server.
# Usage: scripts/screenshots/remote_logs.sh [output folder]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots}

cmake --build "$BUILD_DIR" --target remote_logs_screenshot -j 3
mkdir -p "$OUTPUT"
PROGRAM=$(find "$BUILD_DIR" -name remote_logs_screenshot -type f -perm -u+x | head -n 1)

xvfb-run -a -s "-screen 0 760x680x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" "$OUTPUT/remote_logs.png" logs
echo "saved $OUTPUT/remote_logs.png"
xvfb-run -a -s "-screen 0 480x200x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" "$OUTPUT/service_status.png" service
echo "saved $OUTPUT/service_status.png"
