#!/usr/bin/env bash
# Takes pictures of the White skin under a window manager: the queue view,
# the drive mapping editor with the "..." that opens the share picker, and
# the share picker listing a Samba server on loopback (needs samba and root).
# Usage: scripts/screenshots/white_skin.sh [output folder]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=$(realpath "${1:-docs/screenshots}")
mkdir -p "$OUTPUT"

cmake --build "$BUILD_DIR" --target queue_view_screenshot windows_network_screenshot -j 4
QUEUE=$(find "$BUILD_DIR" -name queue_view_screenshot -type f -perm -u+x | head -n 1)
NETWORK=$(find "$BUILD_DIR" -name windows_network_screenshot -type f -perm -u+x | head -n 1)

PROFILE=$(mktemp -d)
trap 'rm -rf "$PROFILE"' EXIT
mkdir -p "$PROFILE/runtime" && chmod 700 "$PROFILE/runtime"
shoot() {
    env HOME="$PROFILE" XDG_CONFIG_HOME="$PROFILE/config" XDG_DATA_HOME="$PROFILE/data" \
        XDG_RUNTIME_DIR="$PROFILE/runtime" ROVANE_NO_KEYRING=1 \
        tests/support/with-window-manager.sh "$@"
}

shoot "$QUEUE" "$OUTPUT/queue_view_white.png" White
shoot "$NETWORK" "$OUTPUT/drive_mapping_white.png" drive White
shoot "$NETWORK" "$OUTPUT/share_picker_white.png" picker White
echo "saved queue_view_white.png, drive_mapping_white.png and share_picker_white.png in $OUTPUT"
