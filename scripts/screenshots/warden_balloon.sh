#!/usr/bin/env bash
# Takes a picture of the balloon the warden shows as it starts in the
# notification area, which trayer gives a virtual screen under a window
# manager (needs trayer).
# Usage: scripts/screenshots/warden_balloon.sh [output.png]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=$(realpath -m "${1:-docs/screenshots/warden_tray_balloon.png}")
mkdir -p "$(dirname "$OUTPUT")"

cmake --build "$BUILD_DIR" --target warden_screenshot -j 4
PROGRAM=$(find "$BUILD_DIR" -name warden_screenshot -type f -perm -u+x | head -n 1)

tests/support/with-window-manager.sh bash -c '
    trayer --edge top --align right --widthtype pixel --width 64 --height 24 &
    tray=$!
    "$0" "$1" balloon
    status=$?
    kill "$tray"
    exit "$status"' "$PROGRAM" "$OUTPUT"
echo "saved $OUTPUT"
