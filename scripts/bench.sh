#!/bin/sh
# Builds the benchmarks, makes their streams and writes bench/RESULTS.md.
# The streams go into $ZUNT_BENCH_STREAMS when set (and are kept there for
# the next run), otherwise into a temporary folder that is removed at the end.
# Not part of the tests: nothing here is run by scripts/test.sh.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BENCH_BUILD_DIR:-build-bench}
RESULTS=${BENCH_RESULTS:-bench/RESULTS.md}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNT_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target zunt_bench zunt_bench_rss >/dev/null

if [ -n "${ZUNT_BENCH_STREAMS:-}" ]; then
    streams=$ZUNT_BENCH_STREAMS
else
    streams=$(mktemp -d "${TMPDIR:-/tmp}/zunt-bench.XXXXXX")
    trap 'rm -rf "$streams"' EXIT
fi
echo "making the streams in $streams ..." >&2
scripts/make_bench_streams.sh "$streams" >/dev/null
# From the page cache, as a file that was just copied or played.
cat "$streams"/*.mpg "$streams"/*.ts "$streams"/*.m?v >/dev/null

table=$(mktemp)
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "running the benchmarks ..." >&2
"$BUILD_DIR/bench/zunt_bench" --streams="$streams" --table="$table" >&2
"$BUILD_DIR/bench/zunt_bench_rss" "$streams/dvd.mpg" "$streams/dvd_1gb.mpg" >>"$table"

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cores=$(grep -c '^processor' /proc/cpuinfo)
ram=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
{
    echo "# Benchmark results"
    echo
    echo "Made by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit"
    echo "(RelWithDebInfo build, streams from \`scripts/make_bench_streams.sh\`)."
    echo
    echo "Machine: $cpu, $cores cores, $ram RAM, Linux $(uname -r);"
    echo "load average $load when the benchmarks started (other work on the machine"
    echo "moves the figures by 10 to 30 %; the ratios less, since each figure and its"
    echo "limit are timed in turn)."
    echo
    echo "Each figure and its limit come from the same run, timed in turn in every"
    echo "iteration with our own clock (Google Benchmark's manual time, so its"
    echo "library's build type does not matter). Files are read from the page cache; read() reads into a"
    echo "page-aligned 1 MiB buffer. The DVD stream is a 720x576 MPEG-2 program"
    echo "stream (-f vob, 6 Mbit/s, GOP 12, 2 B-pictures, interlaced, MP2 audio,"
    echo "2 minutes), repeated to about 1 GB for loading; the VCD stream a 352x288"
    echo "MPEG-1 system stream with MP2 audio, 2 minutes, repeated to about 256 MB"
    echo "for loading and splitting. A decode run for frame N goes from its restart"
    echo "picture K to picture N + 2 and delivers frames K to N through the frame"
    echo "sink's callback into the frame buffer; libmpeg2 alone decodes the same"
    echo "pictures from the video elementary stream in memory."
    echo
    cat "$table"
} >"$RESULTS"
rm -f "$table"
echo "wrote $RESULTS" >&2
