#!/bin/sh
# Makes the benchmark streams with ffmpeg into DIR (default: a new temporary
# folder, printed on standard output). Nothing here is committed.
#   dvd.mpg      720x576 MPEG-2 program stream (-f vob), 6 Mbit/s, GOP 12,
#                2 B-pictures, interlaced, MP2 audio, 2 minutes
#   dvd.m2v      its video elementary stream (libmpeg2 alone reads it)
#   dvd_1gb.mpg  dvd.mpg repeated to about 1 GB
#   dvd_1gb.ts   dvd.mpg remuxed into a transport stream, repeated to about 1 GB
#   dvd_zeros.ts that transport stream twice with 1 GB of zeros between
#   vcd.mpg      352x288 MPEG-1 system stream with MP2 audio, 2 minutes
#   vcd.m1v      its video elementary stream
#   vcd_big.mpg  vcd.mpg repeated to about 256 MB
#   vcd_1gb.mpg  vcd.mpg repeated to about 1 GB
#   vcd_100mb.mpg vcd.mpg repeated to about 100 MB
#   dvd_4gb.mpg  dvd.mpg repeated to about 4 GB
#   sd_prog.m2v  720x576 progressive MPEG-2, GOP 12
#   sd_gop300.m2v 720x576 interlaced MPEG-2 with GOPs of 300 pictures
#   hd_prog.m2v, hd_intl.m2v  1920x1080 MPEG-2, progressive and interlaced
#                (top field first), 20 Mbit/s, GOP 12
# Files that already exist are kept, so a second run costs nothing.
set -eu

DIR=${1:-$(mktemp -d "${TMPDIR:-/tmp}/zunt-bench.XXXXXX")}
mkdir -p "$DIR"
SECONDS_LONG=${ZUNT_BENCH_SECONDS:-120}
FF="ffmpeg -hide_banner -loglevel error -nostdin -y"

# Moving content with grain in every frame, so that the encoder spends the
# whole bit rate as on real footage.
video() {  # size
    echo "testsrc2=size=$1:rate=25:duration=$SECONDS_LONG,noise=alls=14:allf=t+u"
}
audio="sine=frequency=440:sample_rate=48000:duration=$SECONDS_LONG"

if [ ! -s "$DIR/dvd.mpg" ]; then
    $FF -f lavfi -i "$(video 720x576)" -f lavfi -i "$audio" \
        -c:v mpeg2video -pix_fmt yuv420p -b:v 6M -minrate 6M -maxrate 6M -bufsize 1835k \
        -g 12 -bf 2 -flags +ildct+ilme -top 1 \
        -c:a mp2 -b:a 192k -f vob "$DIR/dvd.tmp" && mv "$DIR/dvd.tmp" "$DIR/dvd.mpg"
fi
if [ ! -s "$DIR/vcd.mpg" ]; then
    $FF -f lavfi -i "$(video 352x288)" -f lavfi -i "$audio" \
        -c:v mpeg1video -b:v 1150k -minrate 1150k -maxrate 1150k -bufsize 327k -g 12 -bf 2 \
        -c:a mp2 -ar 44100 -b:a 224k -f mpeg "$DIR/vcd.tmp" && mv "$DIR/vcd.tmp" "$DIR/vcd.mpg"
fi
# Video elementary streams for frame access (ZUNT, libmpeg2 alone and ffms2
# read the same file).
SECONDS_SHORT=${ZUNT_BENCH_SECONDS_SHORT:-30}
es() {  # name size rate gop seconds [flags]
    [ -s "$DIR/$1" ] && return 0
    $FF -f lavfi -i "testsrc2=size=$2:rate=25:duration=$5,noise=alls=14:allf=t+u" \
        -c:v mpeg2video -pix_fmt yuv420p -b:v "$3" -maxrate "$3" -bufsize 4M -g "$4" -bf 2 $6 \
        -f mpeg2video "$DIR/$1.tmp" && mv "$DIR/$1.tmp" "$DIR/$1"
}
es sd_prog.m2v 720x576 6M 12 "$SECONDS_SHORT" ""
es sd_gop300.m2v 720x576 6M 300 60 "-flags +ildct+ilme -top 1 -sc_threshold 1000000000"
es hd_prog.m2v 1920x1080 20M 12 "$SECONDS_SHORT" ""
es hd_intl.m2v 1920x1080 20M 12 "$SECONDS_SHORT" "-flags +ildct+ilme -top 1"

[ -s "$DIR/dvd.m2v" ] || $FF -i "$DIR/dvd.mpg" -map 0:v -c copy -f mpeg2video "$DIR/dvd.m2v"
[ -s "$DIR/vcd.m1v" ] || $FF -i "$DIR/vcd.mpg" -map 0:v -c copy -f mpeg1video "$DIR/vcd.m1v"

# Copies of a system stream, one after another; every copy but the last
# loses its end code 0x000001B9, which would end the scan and the split.
repeat() {  # source target bytes
    [ -s "$2" ] && return 0
    size=$(stat -c %s "$1")
    copies=$(( ($3 + size - 1) / size ))
    body="$DIR/body.tmp"
    if [ "$(tail -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = "000001b9" ]; then
        head -c $((size - 4)) "$1" >"$body"
    else
        cp "$1" "$body"
    fi
    : >"$2.tmp"
    i=1
    while [ "$i" -lt "$copies" ]; do
        cat "$body" >>"$2.tmp"
        i=$((i + 1))
    done
    cat "$1" >>"$2.tmp"
    rm -f "$body"
    mv "$2.tmp" "$2"
}
repeat "$DIR/dvd.mpg" "$DIR/dvd_1gb.mpg" 1000000000
# The same video and audio in 188-byte packets, as a broadcast recording.
[ -s "$DIR/dvd.ts" ] || $FF -i "$DIR/dvd.mpg" -map 0 -c copy -f mpegts "$DIR/dvd.ts"
repeat "$DIR/dvd.ts" "$DIR/dvd_1gb.ts" 1000000000
# A recording that failed for a while: 1 GB of zeros between two copies.
if [ ! -s "$DIR/dvd_zeros.ts" ]; then
    { cat "$DIR/dvd.ts"; head -c 1000000000 /dev/zero; cat "$DIR/dvd.ts"; } >"$DIR/dvd_zeros.tmp"
    mv "$DIR/dvd_zeros.tmp" "$DIR/dvd_zeros.ts"
fi
repeat "$DIR/vcd.mpg" "$DIR/vcd_big.mpg" 256000000
repeat "$DIR/vcd.mpg" "$DIR/vcd_1gb.mpg" 1000000000
repeat "$DIR/vcd.mpg" "$DIR/vcd_100mb.mpg" 100000000
[ -n "${ZUNT_BENCH_NO_4GB:-}" ] || repeat "$DIR/dvd.mpg" "$DIR/dvd_4gb.mpg" 4000000000

echo "$DIR"
