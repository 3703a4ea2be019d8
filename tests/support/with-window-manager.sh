#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb) managed by a window
# manager (openbox), so that windows are placed, framed and focused as on a
# desktop. Each run takes a free display number from the server itself, so
# several runs (and other users' servers) can share a machine.
#   with-window-manager.sh COMMAND [ARGS...]
set -uo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/rovane-wm.XXXXXX")
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-window-manager: $tool is missing (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

# The server writes its display number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for() { # TEST-FLAG FILE SECONDS
    local i
    for ((i = 0; i < $3 * 20; ++i)); do
        [ "$1" "$2" ] && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
if ! wait_for -s "$work/display" 60; then
    echo "with-window-manager: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm_pid=$!
if ! wait_for -e "$work/wm-ready" 60; then
    echo "with-window-manager: openbox did not start on $DISPLAY" >&2
    cat "$work/wm.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null; exit 143' TERM INT
wait "$child"
status=$?
exit "$status"
