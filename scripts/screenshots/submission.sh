#!/usr/bin/env bash
# Takes a picture of the submission panel over the multiframe skeleton.
# Usage: scripts/screenshots/submission.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" submission_screenshot \
    "${1:-docs/screenshots/submission_panel.png}"
