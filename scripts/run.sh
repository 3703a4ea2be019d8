#!/usr/bin/env bash
# Builds, starts the scripted dispatcher on loopback with a sample farm, and
# the console connected to it (under Xvfb when there is no display).
# With --warden it starts the warden instead (its other arguments, such as
# -scan, go to the warden).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
PORT=${PORT:-9781}

if [ "${1:-}" = "--warden" ]; then
    shift
    WARDEN="$BUILD_DIR/warden/rovane-warden"
    if [ ! -x "$WARDEN" ]; then
        echo "run: the warden is not built yet"
        exit 1
    fi
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1280x800x24" "$WARDEN" "$@"
    fi
    exec "$WARDEN" "$@"
fi

DISPATCHER="$BUILD_DIR/tools/dispatcher/rovane-dispatcher"
CONSOLE="$BUILD_DIR/console/app/rovane-console"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -x "$DISPATCHER" ]; then
    "$DISPATCHER" --port "$PORT" --jobs 300 --hosts 20 --verbose &
    pids+=($!)
    sleep 1
else
    echo "run: the scripted dispatcher is not built yet"
fi

if [ ! -x "$CONSOLE" ]; then
    echo "run: the console is not built yet; the dispatcher runs until Ctrl+C"
    wait
    exit 0
fi

ARGS=(-connect -server 127.0.0.1 -port "$PORT" -user admin -pass admin)
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$CONSOLE" "${ARGS[@]}"
else
    "$CONSOLE" "${ARGS[@]}"
fi
