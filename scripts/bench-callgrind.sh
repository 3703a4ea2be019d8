#!/usr/bin/env bash
# Instruction counts (valgrind's callgrind) of the live-updates and frame
# parsing benchmarks at a reduced size: unlike times they barely move on a
# busy machine, so they show a change in the code's cost from one commit
# to the next.
#
#   scripts/bench-callgrind.sh [--no-build]
#
# Uses the Release tree in build-release/ (BUILD_DIR overrides), built
# through scripts/setup.sh unless --no-build is given.
set -euo pipefail
cd "$(dirname "$0")/.."

export BUILD_DIR=${BUILD_DIR:-build-release}
if [ "${1:-}" != "--no-build" ]; then
    CMAKE_ARGS="${CMAKE_ARGS:--DCMAKE_BUILD_TYPE=Release}" scripts/setup.sh
fi
command -v valgrind >/dev/null || { echo "bench-callgrind: valgrind is not installed" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions executed inside one function (and what it calls).
count() {
    local program=$1 function=$2 side=$3 out="$work/$1.$2.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
        --toggle-collect="*${function}*" "$BUILD_DIR/bench/$program" --small --repeat=1 --only="$side" \
        >/dev/null 2>"$work/log"
    sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$out" | tail -1
}

report() {
    local name=$1 unit=$2 units=$3 subject=$4 baseline=$5
    awk -v n="$name" -v u="$unit" -v c="$units" -v s="$subject" -v b="$baseline" 'BEGIN {
        printf "[%s callgrind] subject %d instructions (%.0f per %s)\n", n, s, s / c, u
        printf "[%s callgrind] baseline %d instructions (%.0f per %s)\n", n, b, b / c, u
        printf "[%s callgrind] ratio subject / baseline: %.2f\n", n, s / b
    }'
}

# Frames: 4 MiB of frames (the size printed by bench_frames --small).
frames=$("$BUILD_DIR/bench/bench_frames" --small --repeat=1 --only=baseline | sed -n 's/.* in \([0-9]*\) frames.*/\1/p')
report frames frame "$frames" "$(count bench_frames parseFrames subject)" "$(count bench_frames copyBytes baseline)"

# Live updates: 2,000 updates of a 5,000-job queue.
report updates update 2000 "$(count bench_updates timeUpdates subject)" "$(count bench_updates unmarshalOnly baseline)"
