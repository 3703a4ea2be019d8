#!/usr/bin/env bash
# Takes pictures of two pages of the dispatcher preferences (General, Mails
# and web) under a virtual X server.
# Usage: scripts/screenshots/dispatcher_preferences.sh [output folder]
set -euo pipefail
OUTPUT=${1:-docs/screenshots}
SHOT="$(dirname "$0")/console_shot.sh"
"$SHOT" dispatcher_preferences_screenshot "$OUTPUT/dispatcher_preferences_general.png" 0
"$SHOT" dispatcher_preferences_screenshot "$OUTPUT/dispatcher_preferences_mail.png" 7
