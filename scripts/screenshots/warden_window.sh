#!/usr/bin/env bash
# Takes a picture of the warden's window, linked to a scripted farmhand.
# Usage: scripts/screenshots/warden_window.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" warden_screenshot \
    "${1:-docs/screenshots/warden_window.png}"
