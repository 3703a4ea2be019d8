#!/usr/bin/env bash
# Takes a picture of the console with the Python console and the template
# editor open.
# Usage: scripts/screenshots/console_scripting.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" console_scripting_screenshot \
    "${1:-docs/screenshots/console_scripting.png}"
