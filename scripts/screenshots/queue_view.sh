#!/usr/bin/env bash
# Takes a picture of the console with a queue view of a few hundred jobs in
# folders, in a skin ("White") or the first one.
# Usage: scripts/screenshots/queue_view.sh [output.png [skin name]]
exec "$(dirname "$0")/console_shot.sh" queue_view_screenshot \
    "${1:-docs/screenshots/queue_view.png}" ${2:+"$2"}
