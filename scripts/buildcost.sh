#!/usr/bin/env bash
# What a clean build costs: builds a commit (default HEAD) from a fresh clone
# in a temporary folder with an empty compiler cache, runs the tests, then
# builds the same commit again from a second clone with the cache the first
# build filled (CI's case).
#
#   scripts/buildcost.sh [COMMIT] [--vs OTHER] [--jobs N] [--no-tests]
#
# Prints processor time (user, sys) and wall time of the clean build plus the
# tests, the build folder's size and the cache hit rate of the second build;
# with --vs, the same for OTHER and the ratios of the first to OTHER.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

commit=HEAD vs="" jobs=$(nproc) tests=1
while [ $# -gt 0 ]; do
    case "$1" in
        --vs) vs=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --no-tests) tests=0; shift ;;
        -h|--help) sed -n 2,12p "$0"; exit 0 ;;
        *) commit=$1; shift ;;
    esac
done

export PKG_CONFIG_PATH=/usr/lib/x86_64-linux-gnu/pkgconfig:/usr/share/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d "${TMPDIR:-/tmp}/buildcost.XXXXXX")
trap 'rm -rf "$work"' EXIT

# clone DEST COMMIT
clone() {
    git clone -q --no-checkout "$repo" "$1"
    git -C "$1" checkout -q --detach "$(git -C "$repo" rev-parse "$2")"
}

# timed LOG COMMAND...: runs COMMAND, adds its user, sys and wall seconds to LOG
timed() {
    local log=$1; shift
    /usr/bin/time -f '%U %S %e' -a -o "$log" "$@"
}

# measure NAME COMMIT: sets NAME_user, NAME_sys, NAME_wall, NAME_size, NAME_hits
measure() {
    local name=$1 rev=$2 dir="$work/$1"
    mkdir -p "$dir"
    export CCACHE_DIR="$dir/ccache"
    clone "$dir/first" "$rev"
    local times="$dir/times"
    : > "$times"
    echo "== $name ($(git -C "$repo" rev-parse --short "$rev")): clean build with an empty cache" >&2
    timed "$times" cmake -S "$dir/first" -B "$dir/first/build" -G Ninja >"$dir/log" 2>&1
    timed "$times" cmake --build "$dir/first/build" -j "$jobs" >>"$dir/log" 2>&1 \
        || { tail -30 "$dir/log" >&2; echo "build of $name failed" >&2; exit 1; }
    if [ "$tests" = 1 ]; then
        echo "== $name: tests" >&2
        (cd "$dir/first/build" && timed "$times" ctest -j "$jobs" >>"$dir/log" 2>&1) \
            || { grep -E 'tests passed|Failed|\*\*\*' "$dir/log" | tail -20 >&2; echo "tests of $name failed" >&2; }
    fi
    local size
    size=$(du -sb "$dir/first/build" | cut -f1)
    rm -rf "$dir/first"

    echo "== $name: second clean build from another clone, same cache" >&2
    clone "$dir/second" "$rev"
    ccache -z >/dev/null
    cmake -S "$dir/second" -B "$dir/second/build" -G Ninja >>"$dir/log" 2>&1
    cmake --build "$dir/second/build" -j "$jobs" >>"$dir/log" 2>&1
    local hits misses
    hits=$(ccache --print-stats | awk -F'\t' '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{s+=$2} END{print s+0}')
    misses=$(ccache --print-stats | awk -F'\t' '$1=="cache_miss"{print $2+0}')
    rm -rf "$dir/second" "$CCACHE_DIR"

    read -r u s w < <(awk '{u+=$1; s+=$2; w+=$3} END{printf "%.0f %.0f %.0f\n", u, s, w}' "$times")
    printf -v "${name}_user" %s "$u"
    printf -v "${name}_sys" %s "$s"
    printf -v "${name}_wall" %s "$w"
    printf -v "${name}_size" %s "$size"
    printf -v "${name}_hits" %s "$(awk -v h="$hits" -v m="$misses" 'BEGIN{t=h+m; printf "%.1f", t ? 100*h/t : 0}')"
}

report() {
    local name=$1 label=$2
    local u=${name}_user s=${name}_sys w=${name}_wall z=${name}_size h=${name}_hits
    printf '%-10s user %6ss  sys %6ss  cpu %6ss  wall %5ss  build folder %6.2f GB  second build cache hits %5s%%\n' \
        "$label" "${!u}" "${!s}" "$(( ${!u} + ${!s} ))" "${!w}" \
        "$(awk -v b="${!z}" 'BEGIN{print b/1e9}')" "${!h}"
}

measure this "$commit"
[ -n "$vs" ] && measure other "$vs"

echo
echo "jobs: $jobs, tests: $([ "$tests" = 1 ] && echo run || echo skipped)"
report this "$(git -C "$repo" rev-parse --short "$commit")"
if [ -n "$vs" ]; then
    report other "$(git -C "$repo" rev-parse --short "$vs")"
    awk -v a=$((this_user + this_sys)) -v b=$((other_user + other_sys)) \
        -v c="$this_size" -v d="$other_size" -v e="$this_wall" -v f="$other_wall" \
        'BEGIN{printf "ratio      cpu %.2f  wall %.2f  build folder %.2f\n", a/b, e/f, c/d}'
fi
