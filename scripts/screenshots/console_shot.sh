#!/usr/bin/env bash
# Builds one of the console's screenshot programs and runs it under a virtual
# X server in a throw-away profile.
# Usage: scripts/screenshots/console_shot.sh <program> <output.png> [program arguments...]
# BUILD_DIR selects the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."

TARGET=$1
OUTPUT=$2
BUILD_DIR=${BUILD_DIR:-build}

cmake --build "$BUILD_DIR" --target "$TARGET" -j 4
mkdir -p "$(dirname "$OUTPUT")"
OUTPUT=$(realpath "$OUTPUT")
PROGRAM=$(find "$BUILD_DIR" -name "$TARGET" -type f -perm -u+x | head -n 1)

PROFILE=$(mktemp -d)
trap 'rm -rf "$PROFILE"' EXIT
mkdir -p "$PROFILE/runtime" && chmod 700 "$PROFILE/runtime"

xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb HOME="$PROFILE" \
    XDG_CONFIG_HOME="$PROFILE/config" XDG_DATA_HOME="$PROFILE/data" \
    XDG_RUNTIME_DIR="$PROFILE/runtime" ROVANE_NO_KEYRING=1 \
    "$PROGRAM" "$OUTPUT" "${@:3}"
echo "saved $OUTPUT"
