#!/usr/bin/env bash
# Takes a picture of the Python console with some local output.
# Usage: scripts/screenshots/python_console.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" templates_editor_screenshot \
    "${1:-docs/screenshots/python_console.png}" python
