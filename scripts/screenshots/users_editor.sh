#!/usr/bin/env bash
# Takes a picture of the accounts editor ("rights" as second argument: of a
# user's details dialog).
# Usage: scripts/screenshots/users_editor.sh [output.png] [rights]
exec "$(dirname "$0")/console_shot.sh" users_editor_screenshot \
    "${1:-docs/screenshots/users_editor.png}" "${@:2}"
