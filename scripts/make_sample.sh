#!/usr/bin/env bash
# Builds samples/sample.mpg: a 4 s MPEG-1 system stream (352x288, 25 fps,
# mpeg1video with 2 B-pictures per anchor, closed GOPs of 12, MP2 audio).
# Deterministic: running it twice gives byte-identical output.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v ffmpeg >/dev/null 2>&1 || scripts/deps.sh ffmpeg

mkdir -p samples
ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=352x288:rate=25:duration=4" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=4" \
    -map 0:v -map 1:a \
    -c:v mpeg1video -threads 1 -b:v 1500k -g 12 -sc_threshold 1000000000 -bf 2 -flags +cgop+bitexact \
    -c:a mp2 -b:a 128k -ac 2 \
    -fflags +bitexact -flags:a +bitexact \
    -f mpeg samples/sample.mpg

ls -l samples/sample.mpg
