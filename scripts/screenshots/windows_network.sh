#!/usr/bin/env bash
# Takes pictures of the share picker (against a Samba server the program
# starts on loopback; needs samba and root), with and without a password, and
# of Register host(s) in its network discovery mode, with machines found and
# with none, under a virtual X server.
# Usage: scripts/screenshots/windows_network.sh [output folder]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
OUTPUT=${1:-docs/screenshots}

cmake --build "$BUILD_DIR" --target windows_network_screenshot -j 3
mkdir -p "$OUTPUT"
PROGRAM=$(find "$BUILD_DIR" -name windows_network_screenshot -type f -perm -u+x | head -n 1)

for kind in picker nopassword browser nothing; do
    case $kind in
        picker) name=share_picker ;;
        nopassword) name=share_picker_no_password ;;
        browser) name=network_discovery ;;
        nothing) name=network_discovery_nothing_found ;;
    esac
    xvfb-run -a -s "-screen 0 800x640x24" env QT_QPA_PLATFORM=xcb "$PROGRAM" \
        "$OUTPUT/$name.png" "$kind"
    echo "saved $OUTPUT/$name.png"
done
