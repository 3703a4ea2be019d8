#!/usr/bin/env bash
# Takes a picture of the console's main window with the default workspace.
# Usage: scripts/screenshots/main_window.sh [output.png] [skin name]
exec "$(dirname "$0")/console_shot.sh" main_window_screenshot \
    "${1:-docs/screenshots/main_window.png}" "${@:2}"
