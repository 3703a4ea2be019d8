#!/usr/bin/env bash
# Takes a picture of the pools editor ("features" as second argument: of a
# pool's features dialog).
# Usage: scripts/screenshots/pools_editor.sh [output.png] [features]
exec "$(dirname "$0")/console_shot.sh" pools_editor_screenshot \
    "${1:-docs/screenshots/pools_editor.png}" "${@:2}"
