#!/usr/bin/env bash
# Takes a picture of the template test dialog: the submission panel over the
# multiframe skeleton and the command lines built from it.
# Usage: scripts/screenshots/templates_test.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" submission_screenshot \
    "${1:-docs/screenshots/templates_test_dialog.png}" test
