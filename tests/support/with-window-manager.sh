#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb) managed by a window
# manager (openbox), so that windows are placed, framed and focused as on a
# desktop. Each run takes a free display number from the server itself, so
# several runs (and other users' servers) can share a machine.
#   with-window-manager.sh COMMAND [ARGS...]
# With ROVANE_SCREEN=WIDTHxHEIGHT the screen has that size and can change it
# while the command runs, as a monitor's resolution does: the display is a
# nested server (Xephyr) whose screen follows the size of its window on an
# outer one. The command finds the outer display in ROVANE_SCREEN_HOST and the
# window in ROVANE_SCREEN_WINDOW (tests/support/ScreenSize resizes it).
# With ROVANE_DPI=N the display tells its programs N dots per inch (Xft.dpi),
# as a desktop set to a larger text size does.
set -uo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/rovane-wm.XXXXXX")
xvfb_pid=
nested_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$nested_pid" ] && kill "$nested_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

screen=${ROVANE_SCREEN:-}
tools=(Xvfb openbox)
[ -n "$screen" ] && tools+=(Xephyr xdotool)
[ -n "${ROVANE_DPI:-}" ] && tools+=(xrdb)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-window-manager: $tool is missing (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

# The server writes its display number once it accepts connections. A
# nested screen can grow up to the outer one's size.
outer_size=1280x1024
[ -n "$screen" ] && outer_size=1920x1200
Xvfb -displayfd 3 -screen 0 "${outer_size}x24" -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for() { # TEST-FLAG FILE SECONDS [PID]
    local i
    for ((i = 0; i < $3 * 20; ++i)); do
        [ "$1" "$2" ] && return 0
        kill -0 "${4:-$xvfb_pid}" 2>/dev/null || return 1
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

if [ -n "$screen" ]; then
    Xephyr -displayfd 3 -screen "$screen" -resizeable -nolisten tcp 3>"$work/nested" \
        >"$work/nested.log" 2>&1 &
    nested_pid=$!
    if ! wait_for -s "$work/nested" 60 "$nested_pid"; then
        echo "with-window-manager: Xephyr did not start" >&2
        cat "$work/nested.log" >&2
        exit 1
    fi
    export ROVANE_SCREEN_HOST=$DISPLAY
    ROVANE_SCREEN_WINDOW=$(xdotool search --sync --class Xephyr | head -n1)
    export ROVANE_SCREEN_WINDOW
    export DISPLAY=":$(head -n1 "$work/nested")"
fi

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm_pid=$!
if ! wait_for -e "$work/wm-ready" 60; then
    echo "with-window-manager: openbox did not start on $DISPLAY" >&2
    cat "$work/wm.log" >&2
    exit 1
fi

# Set while the window manager holds the server: with no client left the
# server would reset and forget it.
if [ -n "${ROVANE_DPI:-}" ] && ! echo "Xft.dpi: $ROVANE_DPI" | xrdb -merge; then
    echo "with-window-manager: xrdb could not set Xft.dpi on $DISPLAY" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null; exit 143' TERM INT
wait "$child"
status=$?
exit "$status"
