#!/usr/bin/env bash
# Takes a picture of the console with its submission dock showing the
# multiframe skeleton.
# Usage: scripts/screenshots/console_submission.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" console_submission_screenshot \
    "${1:-docs/screenshots/console_submission.png}"
