#!/usr/bin/env bash
# Fuzzes the readers of outside input (frames, records, profile and preset
# files, template hashes, usage datagrams, the node and warden links) under
# AddressSanitizer and UBSan.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     SECONDS per target, default 60
#
# clang and libclang-rt-14-dev are installed first when missing (root or
# sudo). With clang's libFuzzer: builds build-fuzz/ (FUZZ_BUILD_DIR overrides) and
# runs each target for SECONDS, starting from its seeds in
# tests/fuzz/corpus/TARGET and the reproducers in tests/fuzz/reproducers/TARGET.
# New inputs go to build-fuzz/corpus/TARGET, failing ones to
# build-fuzz/crashes/TARGET/; copy a failing input into
# tests/fuzz/reproducers/TARGET once its fault is mended, and the test suite
# replays it from then on. JOBS=N runs N targets at once.
#
# Without clang (not installable): builds the replay driver with gcc's sanitizers and replays
# every seed and reproducer once.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if [ $# -gt 0 ]; then shift; fi
targets=("$@")
all_targets=(frames records workspaces jobfiles queuecache alarms hashes usage
    settingsrecord nodelink wardenlink configpresets cmdpresets scripts poolsnapshot
    mailtemplates skins wardenconfig adminrecords avahibrowse netanswer sharelist framenumber)
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
jobs=${JOBS:-1}

export PKG_CONFIG_PATH=/usr/lib/x86_64-linux-gnu/pkgconfig:/usr/share/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
export QT_QPA_PLATFORM=offscreen
# Targets that write files write them to memory: a save file's sync to disk
# costs more than the run itself.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
build_jobs=${BUILD_JOBS:-3}

have_libfuzzer() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local probe
    probe=$(mktemp -d)
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' \
        >"$probe/probe.cpp"
    clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
    local ok=$?
    rm -rf "$probe"
    return $ok
}

# clang and its runtime (libFuzzer, the sanitizers) when missing; without
# them (no package source, no rights) the corpora are replayed instead.
install_libfuzzer() {
    local packages=(clang libclang-rt-14-dev) missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    local sudo=""
    if [ "$(id -u)" != 0 ]; then
        command -v sudo >/dev/null 2>&1 || return 0
        sudo="sudo -n"
    fi
    echo "fuzz: installing ${missing[*]}"
    { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" >/dev/null; } || echo "fuzz: could not install ${missing[*]}"
}

inputs_of() {
    local dirs=("tests/fuzz/corpus/$1")
    [ -d "tests/fuzz/reproducers/$1" ] && dirs+=("tests/fuzz/reproducers/$1")
    echo "${dirs[@]}"
}

have_libfuzzer || install_libfuzzer
if ! have_libfuzzer; then
    build=${FUZZ_BUILD_DIR:-build-fuzz-replay}
    echo "fuzz: clang with libFuzzer not found; replaying the corpora under the sanitizers instead"
    [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DROVANE_ASAN=ON \
        -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=undefined"
    cmake --build "$build" -j "$build_jobs" --target fuzz_replay
    status=0
    for t in "${targets[@]}"; do
        # shellcheck disable=SC2046
        "$build/tests/fuzz/fuzz_replay" "$t" $(inputs_of "$t") 2>"$build/replay-$t.log" \
            || { echo "fuzz: $t failed, see $build/replay-$t.log"; status=1; }
    done
    exit $status
fi

build=${FUZZ_BUILD_DIR:-build-fuzz}
# The project's warning options are gcc's; clang is told to pass over the
# ones it does not know, and to warn without failing on those gcc lacks.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-unknown-warning-option -Wno-error=unused-lambda-capture -Wno-error=unused-private-field"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DROVANE_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" -j "$build_jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

run_target() {
    local t=$1
    mkdir -p "$build/corpus/$t" "$build/crashes/$t"
    local dict=()
    [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
    # shellcheck disable=SC2046
    "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$t/" "${dict[@]}" \
        "$build/corpus/$t" $(inputs_of "$t") >"$build/fuzz-$t.log" 2>&1
}

status=0
running=0
for t in "${targets[@]}"; do
    (
        if run_target "$t"; then
            echo "fuzz: $t clean after ${seconds}s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$t.log" | grep -o '[0-9]*$') runs)"
        else
            echo "fuzz: $t FAILED, see $build/fuzz-$t.log and $build/crashes/$t/"
            exit 1
        fi
    ) &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
