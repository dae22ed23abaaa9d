#!/bin/sh
# Builds the benchmarks, makes their streams and writes bench/RESULTS.md.
# The streams go into $ZUNT_BENCH_STREAMS when set (and are kept there for
# the next run), otherwise into a temporary folder that is removed at the end.
# Not part of the tests: nothing here is run by scripts/test.sh.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BENCH_BUILD_DIR:-build-bench}
RESULTS=${BENCH_RESULTS:-bench/RESULTS.md}

# What only the benchmarks need: Google Benchmark and ffms2, the peer that
# frame access is measured against.
scripts/deps.sh libbenchmark-dev libffms2-dev ffmpeg

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNT_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target zunt_bench zunt_bench_rss zunt_bench_libmpeg2 zunt_bench_ffms2 zunt-cli >/dev/null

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
"$BUILD_DIR/bench/zunt_bench_rss" "$streams/dvd.mpg" "$streams/dvd_4gb.mpg" >>"$table"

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
    echo "library's build type does not matter). Files are read from the page cache;"
    echo "read() reads into a page-aligned 1 MiB buffer, as cat does, and copying"
    echo "reads and writes 1 MiB blocks, as dd bs=1M does."
    echo
    echo "Streams (scripts/make_bench_streams.sh, FFmpeg's encoders, grain in every"
    echo "frame): vcd.m1v 352x288 MPEG-1, GOP 12; sd_prog.m2v 720x576 progressive;"
    echo "dvd.m2v 720x576 interlaced (the video of dvd.mpg, a -f vob program stream"
    echo "with MP2 audio, 6 Mbit/s, GOP 12); sd_gop300.m2v 720x576 interlaced with"
    echo "GOPs of 300 pictures; hd_prog.m2v and hd_intl.m2v 1920x1080, 20 Mbit/s,"
    echo "GOP 12. For loading, vcd.mpg repeated to about 100 MB and dvd.mpg to about"
    echo "1 GB and 4 GB; for splitting, vcd.mpg repeated to about 256 MB."
    echo
    echo "A click on frame N (a new run) decodes from its restart picture K until"
    echo "frame N is handed out and converts and delivers frame N alone into the"
    echo "frame sink's buffer; libmpeg2 alone decodes the same pictures from the"
    echo "elementary stream in memory, and the limit adds one conversion of the"
    echo "frame shown, timed on its own; ffms2 (indexed once, one thread) hands"
    echo "out the same frame as RGB24 with FFMS_GetFrame. A step forward goes on"
    echo "with the run (libmpeg2 alone goes on over the same pictures), a step"
    echo "back takes the frame from the cache (limit: one conversion); play shows"
    echo "250 frames at the stream's rate and counts the frames skipped."
    echo
    echo "The process rows time programs as a script runs them, each in turn in every"
    echo "iteration: \`zunt-cli demux\` against dd bs=1M of the same file (with and"
    echo "without conv=fsync; ZUNT syncs its outputs before naming them) and against"
    echo "\`ffmpeg -c copy\` of its video and audio streams; \`zunt-cli frame\` against"
    echo "a process of libmpeg2 alone that reads the bytes of the same run (restart"
    echo "picture K to N + 2), decodes them and writes a TGA, and a process of ffms2"
    echo "(index made once, not timed) that writes frame N as RGB24 TGA. Their TGAs"
    echo "go to /dev/shm. vcd_1gb.mpg is vcd.mpg repeated to about 1 GB."
    echo
    cat "$table"
} >"$RESULTS"
rm -f "$table"
echo "wrote $RESULTS" >&2
