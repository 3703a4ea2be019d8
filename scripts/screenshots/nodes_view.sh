#!/usr/bin/env bash
# Takes a picture of a nodes dock by host, its filter bar above the live
# usage bars, and one of the bar's pools menu open.
# Usage: scripts/screenshots/nodes_view.sh [output.png] [pools-menu.png]
exec "$(dirname "$0")/console_shot.sh" nodes_view_screenshot \
    "${1:-docs/screenshots/nodes_view.png}" "$(realpath -m "${2:-docs/screenshots/nodes_bar_pools_menu.png}")"
