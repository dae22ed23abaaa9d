#!/bin/sh
# Builds the libFuzzer targets into build-fuzz/ and runs each of them.
#
# usage: scripts/fuzz.sh [-j JOBS] [-p] [--libmpeg2] SECONDS [TARGET ...]
#        scripts/fuzz.sh --runs COUNT [TARGET ...]
#   SECONDS     how long each target runs
#   --runs COUNT  the repeatable run of the test command: COUNT inputs per
#               target (the seeds first) with the fixed seed 1, over a fresh
#               copy of the committed seeds only (no corpus of earlier runs;
#               what it learns goes to a folder thrown away after it), in one
#               process per target that never rereads its corpus by the
#               clock: two runs of the same tree on one machine make the same
#               inputs and the same status lines but libFuzzer's "pulse"
#               lines, which it prints by the clock (the machine's memory
#               size decides which huge pictures are declined)
#   TARGET      analyse_decode_fuzzer, demux_fuzzer, system_layer_fuzzer
#               (default: all three)
#   -j JOBS     fuzzing processes per target (libFuzzer's fork mode)
#   -p          run the targets at the same time instead of one by one
#   --libmpeg2  link a libmpeg2 built from Debian's source package with the
#               sanitizers and run its C paths (ZUNT_NO_SIMD=1); needs deb-src
#               entries in the apt sources
#
# Seeds are the committed fixtures and the sample clip (whole and cut), and
# the inputs of earlier findings (tests/robustness/findings/).
# What the targets find is kept in build-fuzz/corpus/TARGET and used again
# by the next run; a crash, leak or timeout leaves its input in
# build-fuzz/findings/ and makes the script fail. Logs: build-fuzz/logs/.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)

JOBS=1
PARALLEL=0
LIBMPEG2=0
RUNS=""
while [ $# -gt 0 ]; do
    case "$1" in
    -j) JOBS=$2; shift 2 ;;
    -p) PARALLEL=1; shift ;;
    --libmpeg2) LIBMPEG2=1; shift ;;
    --runs) RUNS=$2; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) break ;;
    esac
done
USAGE="usage: scripts/fuzz.sh [-j JOBS] [-p] [--libmpeg2] SECONDS [TARGET ...] | --runs COUNT [TARGET ...]"
if [ -n "$RUNS" ]; then
    SECONDS_EACH=0
    JOBS=1
else
    [ $# -ge 1 ] || { echo "$USAGE" >&2; exit 2; }
    SECONDS_EACH=$1
    shift
fi
TARGETS=${*:-"analyse_decode_fuzzer demux_fuzzer system_layer_fuzzer"}

BUILD=$ROOT/build-fuzz
mkdir -p "$BUILD"

# ---- an instrumented libmpeg2 (optional) ------------------------------------
if [ "$LIBMPEG2" = 1 ]; then
    PREFIX=$BUILD/libmpeg2/prefix
    if [ ! -f "$PREFIX/lib/pkgconfig/libmpeg2.pc" ]; then
        mkdir -p "$BUILD/libmpeg2"
        (cd "$BUILD/libmpeg2" && apt-get source mpeg2dec)
        SRC=$(find "$BUILD/libmpeg2" -maxdepth 1 -type d -name 'mpeg2dec-*' | head -n 1)
        (cd "$SRC" &&
            CC=clang CFLAGS="-g -O1 -fsanitize=address,undefined -fno-omit-frame-pointer" \
                ./configure --prefix="$PREFIX" --disable-shared --enable-static --disable-sdl --without-x &&
            make -C libmpeg2 -j"$(nproc)" && make -C libmpeg2 install && make -C include install)
    fi
    export PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"
    export ZUNT_NO_SIMD=1
fi

# ---- build --------------------------------------------------------------------
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZUNT_FUZZ=ON -DZUNT_SANITIZE=ON -DZUNT_BUILD_GUI=OFF -DZUNT_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target $TARGETS

# ---- seeds ----------------------------------------------------------------------
# Whole fixtures, and their first 4 and 16 KiB, which decode in a fraction
# of the time and so leave more time to mutate.
# Each run makes its own, so that several runs may share the build.
SEEDS=$(mktemp -d "$BUILD/seeds.XXXXXX")
trap 'rm -rf "$SEEDS"' EXIT INT TERM
mkdir -p "$SEEDS/files" "$SEEDS/system"
for f in tests/fixtures/*.m1v tests/fixtures/*.m2v tests/fixtures/*.mpg tests/fixtures/*.ts \
    tests/fixtures/*.m2ts samples/*.mpg; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    cp "$f" "$SEEDS/files/$name"
    head -c 4096 "$f" >"$SEEDS/files/$name.4k"
    head -c 16384 "$f" >"$SEEDS/files/$name.16k"
done
# Damaged in the middle: a program stream with 16 KiB overwritten by bytes
# from further on (cut packs and packets, foreign headers among slices), in
# reach of the 64 KiB the targets take.
vob=tests/fixtures/ps2_vob.mpg
if [ -f "$vob" ]; then
    head -c 65536 "$vob" >"$SEEDS/files/ps2_vob.damaged"
    dd if="$vob" of="$SEEDS/files/ps2_vob.damaged" bs=1024 skip=40 seek=20 count=16 conv=notrunc 2>/dev/null
    for mode in 02 16; do
        { printf "\\$(printf %o 0x$mode)"; cat "$SEEDS/files/ps2_vob.damaged"; } >"$SEEDS/system/ps2_vob.damaged.$mode"
    done
fi
# What earlier runs found, kept after its fix.
cp tests/robustness/findings/*.bin "$SEEDS/files/" 2>/dev/null || true
# The packet layer's target reads a mode byte first (see system_layer_fuzzer.cpp).
for f in tests/fixtures/*.mpg samples/*.mpg; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    for mode in 02 16 09; do
        { printf "\\$(printf %o 0x$mode)"; head -c 65536 "$f"; } >"$SEEDS/system/$name.$mode"
    done
done

# ---- run ------------------------------------------------------------------------
mkdir -p "$BUILD/findings" "$BUILD/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
    target=$1
    case "$target" in
    system_layer_fuzzer) seeds=$SEEDS/system ;;
    *) seeds=$SEEDS/files ;;
    esac
    log=$BUILD/logs/$target.log
    fork=""
    [ "$JOBS" -gt 1 ] && fork="-fork=$JOBS"
    if [ -n "$RUNS" ]; then
        # What this run learns goes to a fresh folder that is thrown away,
        # so that the next run starts from the same inputs.
        corpus=$SEEDS/learnt-$target
        length="-seed=1 -runs=$RUNS -reload=0"
        echo "fuzz: $target, $RUNS runs with seed 1 (log $log)"
    else
        corpus=$BUILD/corpus/$target
        length="-max_total_time=$SECONDS_EACH"
        echo "fuzz: $target for ${SECONDS_EACH}s (log $log)"
    fi
    mkdir -p "$corpus"
    # shellcheck disable=SC2086
    (cd "$BUILD/findings" && "$BUILD/fuzz/$target" $fork \
        $length -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
        -dict="$ROOT/fuzz/mpeg.dict" -artifact_prefix="$BUILD/findings/$target-" \
        -print_final_stats=1 "$corpus" "$seeds") >"$log" 2>&1
}

status=0
if [ "$PARALLEL" = 1 ]; then
    pids=""
    for t in $TARGETS; do
        run_target "$t" &
        pids="$pids $!"
    done
    for p in $pids; do
        wait "$p" || status=1
    done
else
    for t in $TARGETS; do
        run_target "$t" || status=1
    done
fi

for t in $TARGETS; do
    log=$BUILD/logs/$t.log
    # The last status line: executions, coverage (cov) and features (ft).
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    echo "fuzz: $t: ${last:-no status line}"
    grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec' "$log" | sed "s/^/fuzz: $t: /" || true
done
if [ "$status" != 0 ]; then
    echo "fuzz: a target failed; inputs in $BUILD/findings/, see the logs" >&2
    ls -l "$BUILD/findings" >&2 || true
fi
exit "$status"
