#!/usr/bin/env bash
# Takes a picture of Register host(s) opened from the console connected to
# the scripted dispatcher.
# Usage: scripts/screenshots/register_hosts.sh [output.png]
exec "$(dirname "$0")/console_shot.sh" console_register_hosts_screenshot \
    "${1:-docs/screenshots/register_hosts.png}"
