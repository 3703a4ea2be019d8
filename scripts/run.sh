#!/usr/bin/env bash
# Builds, starts the scripted dispatcher on loopback with a sample farm, a
# scripted farmhand for each host of that farm on the host's own 127.0.x.y
# address, and the console connected to the dispatcher (under Xvfb when there
# is no display).
# With --warden it starts the warden instead (the warden's other arguments,
# such as -scan, follow --warden). The warden runs the programs named
# "farmhand" and "dispatcher" in its own folder; here these are small
# launchers of the scripted ones on loopback, so that its Start Service and
# Stop Service buttons work. Each listens on the port of its configuration
# file, which the warden's tab shows and its Start writes: the dispatcher on
# dispatcher.conf's management port (9781, where consoles connect), the
# farmhand on 127.0.0.1 at fh.conf's client management port (9785, where the
# warden links to it). They keep running when the warden quits; a warden
# started again shows them and stops them.
#
# The console runs in a profile of its own under $BUILD_DIR/run-profile,
# with the update check off and its web host on a closed loopback port: a
# local run reaches nothing beyond this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
PORT=${PORT:-9781}
HOSTS=${HOSTS:-20}

DISPATCHER="$BUILD_DIR/tools/dispatcher/rovane-dispatcher"
FARMHAND="$BUILD_DIR/tools/farmhand/rovane-farmhand"
CONSOLE="$BUILD_DIR/console/app/rovane-console"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ "${1:-}" = "--warden" ]; then
    shift
    WARDEN="$BUILD_DIR/warden/rovane-warden"
    if [ ! -x "$WARDEN" ]; then
        echo "run: the warden is not built yet"
        exit 1
    fi
    # The warden passes its own switches (-v 3 -hw); the launchers drop them
    # and read their port as the real programs do, from the configuration
    # file beside them (sections and keys in any letter case; a value that is
    # not a number gives the default).
    WARDEN_DIR=$(dirname "$WARDEN")
    launcher() { # name, configuration file, key, default port, command without its port
        cat >"$WARDEN_DIR/$1" <<LAUNCHER
#!/bin/sh
# Written by scripts/run.sh for local runs of the warden.
port=\$(awk -v key="$3" '
    /^[ \t]*\[/ { name = \$0; gsub(/[][ \t\r]/, "", name); network = tolower(name) == "network"; next }
    network && index(\$0, "=") > 0 {
        k = substr(\$0, 1, index(\$0, "=") - 1); gsub(/[ \t]/, "", k)
        if (tolower(k) == key) { v = substr(\$0, index(\$0, "=") + 1); gsub(/[ \t\r]/, "", v); print v; exit }
    }' "\$(dirname "\$0")/$2" 2>/dev/null)
case "\$port" in ''|*[!0-9]*) port=$4 ;; esac
exec $5 --port "\$port"
LAUNCHER
        chmod +x "$WARDEN_DIR/$1"
    }
    launcher farmhand fh.conf management_port 9785 \
        "\"$(realpath "$FARMHAND")\" --address 127.0.0.1 --host-name \"$(hostname)\" --instances 4 --verbose"
    launcher dispatcher dispatcher.conf control_port 9781 \
        "\"$(realpath "$DISPATCHER")\" --jobs 300 --hosts $HOSTS --verbose"
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1280x800x24" "$WARDEN" "$@"
    else
        "$WARDEN" "$@"
    fi
    exit 0
fi

if [ -x "$DISPATCHER" ]; then
    "$DISPATCHER" --port "$PORT" --jobs 300 --hosts "$HOSTS" --verbose &
    pids+=($!)
    sleep 1
else
    echo "run: the scripted dispatcher is not built yet"
fi

# Host h of the sample farm is "render<h>" at 127.0.<1 + h/254>.<1 + h%254>.
if [ -x "$FARMHAND" ]; then
    for ((h = 0; h < HOSTS; h++)); do
        "$FARMHAND" --address "127.0.$((1 + h / 254)).$((1 + h % 254))" \
            --host-name "render$h" --seed "$((h + 1))" &
        pids+=($!)
    done
else
    echo "run: the scripted farmhand is not built yet"
fi

if [ ! -x "$CONSOLE" ]; then
    echo "run: the console is not built yet; the dispatcher runs until Ctrl+C"
    wait
    exit 0
fi

PROFILE="$(realpath "$BUILD_DIR")/run-profile"
CONSOLE_CONF="$PROFILE/config/Halvard Forge/Rovane/8/Console.conf"
mkdir -p "$(dirname "$CONSOLE_CONF")" "$PROFILE/data"
if [ ! -f "$CONSOLE_CONF" ]; then
    printf '[behaviours]\ncheckUpdates=0\n\n[network]\nwebHost=127.0.0.1:9\n' >"$CONSOLE_CONF"
fi
export XDG_CONFIG_HOME="$PROFILE/config" XDG_DATA_HOME="$PROFILE/data"

# The password goes in the console's environment, which only its user can
# read, never on its command line, which every user's process list shows.
ARGS=(-connect -server 127.0.0.1 -port "$PORT" -user admin)
if [ -z "${DISPLAY:-}" ]; then
    ROVANE_CONSOLE_PASSWORD=admin exec xvfb-run -a -s "-screen 0 1600x1000x24" "$CONSOLE" "${ARGS[@]}"
else
    ROVANE_CONSOLE_PASSWORD=admin "$CONSOLE" "${ARGS[@]}"
fi
