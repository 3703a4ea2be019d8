#!/usr/bin/env bash
# Takes pictures of the node settings dialog under a virtual X server.
# Usage: scripts/screenshots/node_settings.sh [output folder]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots}

cmake --build "$BUILD_DIR" --target node_settings_screenshot time_rule_screenshot -j 3
mkdir -p "$OUTPUT"
PROGRAM=$(find "$BUILD_DIR" -name node_settings_screenshot -type f -perm -u+x | head -n 1)

for page in 0 3 5 7; do
    xvfb-run -a -s "-screen 0 760x720x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" \
        "$OUTPUT/node_settings_page$page.png" "$page"
    echo "saved $OUTPUT/node_settings_page$page.png"
done

# The time rule editor as Add rule opens it, on a small and a large screen.
RULE_PROGRAM=$(find "$BUILD_DIR" -name time_rule_screenshot -type f -perm -u+x | head -n 1)
for size in 800x600 1600x1000; do
    xvfb-run -a -s "-screen 0 ${size}x24" env QT_QPA_PLATFORM=xcb "$RULE_PROGRAM" \
        "$OUTPUT/time_rule_added_${size}_flat_dark.png" "Flat dark"
    echo "saved $OUTPUT/time_rule_added_${size}_flat_dark.png"
done

# The same dialog opened from the nodes view of the console connected to the
# scripted dispatcher and a scripted farmhand, on its Templates page.
scripts/screenshots/console_shot.sh console_node_settings_screenshot \
    "$OUTPUT/node_settings_from_console.png"
