#!/usr/bin/env bash
# Takes a picture of the console with a queue view of a few hundred jobs in
# folders under a virtual X server, in a throw-away profile.
# Usage: scripts/screenshots/queue_view.sh [output.png]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots/queue_view.png}

cmake --build "$BUILD_DIR" --target queue_view_screenshot -j 4
mkdir -p "$(dirname "$OUTPUT")"
OUTPUT=$(realpath "$OUTPUT")
PROGRAM=$(find "$BUILD_DIR" -name queue_view_screenshot -type f -perm -u+x | head -n 1)

PROFILE=$(mktemp -d)
trap 'rm -rf "$PROFILE"' EXIT
mkdir -p "$PROFILE/runtime" && chmod 700 "$PROFILE/runtime"

xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb HOME="$PROFILE" \
    XDG_CONFIG_HOME="$PROFILE/config" XDG_DATA_HOME="$PROFILE/data" \
    XDG_RUNTIME_DIR="$PROFILE/runtime" ROVANE_NO_KEYRING=1 \
    "$PROGRAM" "$OUTPUT"
echo "saved $OUTPUT"
