#!/usr/bin/env bash
# Takes a picture of the history browser showing a generated history.
# Usage: scripts/screenshots/history_browser.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots/history_browser.png}
cmake --build "$BUILD_DIR" --target reports_screenshot -j 3
mkdir -p "$(dirname "$OUTPUT")"
PROGRAM=$(find "$BUILD_DIR" -name reports_screenshot -type f -perm -u+x | head -n 1)
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" history "$OUTPUT"
echo "saved $OUTPUT"
# A chunk query under way, its bar counting the chunks.
QUERY_OUTPUT="$(dirname "$OUTPUT")/history_browser_query.png"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" query "$QUERY_OUTPUT"
echo "saved $QUERY_OUTPUT"
# The chunk history report of a query that ended at the browser's bound.
CHUNKS_OUTPUT="$(dirname "$OUTPUT")/chunks_history_bound.png"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" chunks "$CHUNKS_OUTPUT"
echo "saved $CHUNKS_OUTPUT"
# The statistics view of a query that ended at the browser's bound.
STATS_OUTPUT="$(dirname "$OUTPUT")/statistics_history_bound.png"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" statsbound "$STATS_OUTPUT"
echo "saved $STATS_OUTPUT"
