#!/usr/bin/env bash
# Takes pictures of the console preferences dialog: its General and Graphs
# Colors pages.
# Usage: scripts/screenshots/preferences.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots}
cmake --build "$BUILD_DIR" --target prefs_screenshot -j 3
mkdir -p "$OUTPUT"
PROGRAM=$(find "$BUILD_DIR" -name prefs_screenshot -type f -perm -u+x | head -n 1)
for page in 0:general 4:graph_colours; do
    xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" "${page%%:*}" \
        "$OUTPUT/preferences_${page##*:}.png"
    echo "saved $OUTPUT/preferences_${page##*:}.png"
done
