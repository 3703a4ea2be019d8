#!/usr/bin/env bash
# Takes a picture of the console connected to the scripted dispatcher with
# its nodes view by host.
# Usage: scripts/screenshots/console_nodes.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" console_nodes_screenshot \
    "${1:-docs/screenshots/console_nodes_view.png}"
