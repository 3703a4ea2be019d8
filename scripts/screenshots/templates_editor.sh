#!/usr/bin/env bash
# Takes a picture of the template editor over two templates made from the
# skeletons.
# Usage: scripts/screenshots/templates_editor.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" templates_editor_screenshot \
    "${1:-docs/screenshots/templates_editor.png}"
