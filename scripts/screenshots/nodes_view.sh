#!/usr/bin/env bash
# Takes a picture of a nodes view by host with live usage bars.
# Usage: scripts/screenshots/nodes_view.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" nodes_view_screenshot \
    "${1:-docs/screenshots/nodes_view.png}"
