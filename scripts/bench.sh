#!/usr/bin/env bash
# Runs the benchmarks of the console's data path and prints their figures
# against the baselines measured in the same run.
#
#   scripts/bench.sh [--no-build] [NAME...]    NAME: frames memory queuefile updates nodes download propertybrowser highlight reports walk warden accounts connect history trustedpath jobindex servicewait longname chunks
#
# Builds a Release tree in build-release/ (BUILD_DIR overrides) through
# scripts/setup.sh first, unless --no-build is given. Extra figures are
# steadier on a quiet machine; each timed side runs several times and the
# best run counts.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
names=()
for arg in "$@"; do
    case "$arg" in
        --no-build) build=0 ;;
        *) names+=("$arg") ;;
    esac
done
[ ${#names[@]} -gt 0 ] || names=(frames memory queuefile updates nodes download propertybrowser highlight reports walk warden accounts connect history trustedpath jobindex servicewait longname chunks)

export BUILD_DIR=${BUILD_DIR:-build-release}
if [ "$build" = 1 ]; then
    CMAKE_ARGS="${CMAKE_ARGS:--DCMAKE_BUILD_TYPE=Release}" scripts/setup.sh
fi

export QT_QPA_PLATFORM=offscreen
status=0
for name in "${names[@]}"; do
    program="$BUILD_DIR/bench/bench_$name"
    if [ ! -x "$program" ]; then
        echo "bench: $program is not built" >&2
        status=1
        continue
    fi
    "$program" || status=1
    # The live updates have a second target with every folder open.
    if [ "$name" = updates ]; then
        "$program" --expanded || status=1
    fi
done
exit $status
