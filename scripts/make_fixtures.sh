#!/usr/bin/env bash
# (Re)creates every stream in tests/fixtures/ plus expected.txt.
# Deterministic: running it twice gives byte-identical files. Needs ffmpeg,
# mjpegtools and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=$ROOT/tests/fixtures
TOOLS=$ROOT/scripts/fixture_tools.py

need=""
command -v ffmpeg >/dev/null 2>&1 || need="$need ffmpeg"
command -v mpeg2enc >/dev/null 2>&1 || need="$need mjpegtools"
command -v mplex >/dev/null 2>&1 || need="$need mjpegtools"
command -v python3 >/dev/null 2>&1 || need="$need python3"
# shellcheck disable=SC2086
[ -z "$need" ] || scripts/deps.sh $need

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"
rm -f "$OUT"/*.m1v "$OUT"/*.m2v "$OUT"/*.mpg "$OUT"/*.ts "$OUT"/*.m2ts "$OUT"/*.mts "$OUT"/expected.txt "$OUT"/notes.txt

FF=(ffmpeg -nostdin -hide_banner -loglevel error -y)
# Note: a later -flags replaces an earlier one, so every video encode passes
# +bitexact inside its single -flags option.
BX=(-fflags +bitexact -flags:a +bitexact)

# testsrc2 video source: src SIZE SECONDS [RATE]
src() { echo "testsrc2=size=$1:rate=${3:-25}:duration=$2"; }
# 440 Hz sine, 44.1 kHz
sine() { echo "sine=frequency=440:sample_rate=44100:duration=$1"; }

# MPEG-1 video (encoder is single-threaded: the slice layout would otherwise
# depend on the number of CPUs).
M1=(-c:v mpeg1video -threads 1 -sc_threshold 1000000000)
M2=(-c:v mpeg2video -threads 1 -sc_threshold 1000000000)

# ---------------------------------------------------------------- MPEG-1 ES
"${FF[@]}" -f lavfi -i "$(src 176x144 2)" "${M1[@]}" -b:v 300k -g 12 -bf 2 \
    -flags +cgop+bitexact "${BX[@]}" -f mpeg1video "$OUT/m1_closed.m1v"
"${FF[@]}" -f lavfi -i "$(src 176x144 2)" "${M1[@]}" -b:v 300k -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f mpeg1video "$OUT/m1_open.m1v"
# The same open-GOP stream cut at its second sequence header: it starts with
# an open GOP whose leading B-pictures reference a picture that is not there.
python3 "$TOOLS" cutgop "$OUT/m1_open.m1v" "$OUT/m1_opencut.m1v" 1
"${FF[@]}" -f lavfi -i "$(src 176x144 2)" "${M1[@]}" -b:v 300k -g 12 -bf 0 \
    -flags +bitexact "${BX[@]}" -f mpeg1video "$OUT/m1_nob.m1v"
# Open GOPs with 3, 4 and 7 B-pictures between references: the third and
# later leading B-pictures of a GOP need the reference two GOP starts back.
"${FF[@]}" -f lavfi -i "$(src 176x144 1.2)" "${M1[@]}" -q:v 8 -g 15 -bf 3 \
    -flags +bitexact "${BX[@]}" -f mpeg1video "$OUT/m1_bf3.m1v"
"${FF[@]}" -f lavfi -i "$(src 176x144 1.2)" "${M2[@]}" -q:v 8 -g 15 -bf 4 \
    -flags +bitexact "${BX[@]}" -f mpeg2video "$OUT/m2_bf4.m2v"
"${FF[@]}" -f lavfi -i "$(src 176x144 1.2)" "${M2[@]}" -q:v 8 -g 16 -bf 7 \
    -flags +bitexact "${BX[@]}" -f mpeg2video "$OUT/m2_bf7.m2v"
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" "${M1[@]}" -q:v 6 -g 1 -bf 0 \
    -flags +bitexact "${BX[@]}" -f mpeg1video "$OUT/m1_intra.m1v"

# ----------------------------------------------------- MPEG-1 system streams
for ps in 1024 2048 4096 8192; do
    "${FF[@]}" -f lavfi -i "$(src 176x144 2)" -f lavfi -i "$(sine 2)" \
        -map 0:v -map 1:a "${M1[@]}" -b:v 400k -g 12 -bf 2 -flags +cgop+bitexact \
        -c:a mp2 -b:a 128k -ac 2 "${BX[@]}" -packetsize $ps \
        -f mpeg "$OUT/ps1_p$ps.mpg"
done
"${FF[@]}" -f lavfi -i "$(src 176x144 2)" "${M1[@]}" -b:v 300k -g 12 -bf 2 \
    -flags +cgop+bitexact "${BX[@]}" -f mpeg "$OUT/ps1_noaudio.mpg"

# ---------------------------------------------------- MPEG-2 program stream
# 2048-byte packs, 720x576 (testsrc2 drawn at 360x288 and scaled up, which
# keeps the stream small). The video/audio bitrates were chosen by trying a
# grid of them until a picture start code is split across two packs (about
# 1 in 200 combinations here); the check below makes sure it still is.
"${FF[@]}" -f lavfi -i "$(src 360x288 1),scale=720:576:flags=bilinear" -f lavfi -i "$(sine 1)" \
    -map 0:v -map 1:a "${M2[@]}" -b:v 820k -maxrate 4000k -bufsize 1835008 \
    -g 12 -bf 2 -c:a mp2 -b:a 256k -ac 2 -flags +bitexact "${BX[@]}" \
    -f vob "$OUT/ps2_vob.mpg"
if [ "$(python3 "$TOOLS" psplits "$OUT/ps2_vob.mpg")" -eq 0 ]; then
    echo "WARNING: ps2_vob.mpg has no split picture start code" >&2
fi

# ---------------------------------------------- transport streams (mpegts)
# 188-byte packets with MPEG-2 video + MP2 and MPEG-1 video + AC-3 (stream
# type 0x81); 192-byte packets (time stamp before each, as on Blu-ray and
# camcorder .m2ts; video PID 0x1011); one video packet lost, and one with a
# wrong continuity counter; AAC.
sine48() { echo "sine=frequency=440:sample_rate=48000:duration=$1"; }
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine 1)" \
    -map 0:v -map 1:a "${M2[@]}" -b:v 400k -g 12 -bf 2 -c:a mp2 -b:a 128k -ac 2 \
    -flags +bitexact "${BX[@]}" -f mpegts "$OUT/ts_m2v_mp2.ts"
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine48 1)" \
    -map 0:v -map 1:a "${M1[@]}" -b:v 400k -g 12 -bf 2 -c:a ac3 -b:a 128k -ac 2 \
    -flags +bitexact "${BX[@]}" -f mpegts "$OUT/ts_m1v_ac3.ts"
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine48 1)" \
    -map 0:v -map 1:a "${M2[@]}" -b:v 400k -g 12 -bf 2 -c:a ac3 -b:a 128k -ac 2 \
    -flags +bitexact "${BX[@]}" -mpegts_m2ts_mode 1 -f mpegts "$OUT/ts_m2ts.m2ts"
# AAC (ADTS, stream type 0x0F).
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine48 1)" \
    -map 0:v -map 1:a "${M2[@]}" -b:v 400k -g 12 -bf 2 -c:a aac -b:a 128k -ac 2 \
    -flags +bitexact "${BX[@]}" -f mpegts "$OUT/ts_m2v_aac.ts"
# Video alone (audio stripped, as on some SVCD and broadcast material): the
# split writes the video stream by itself.
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" "${M2[@]}" -b:v 400k -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f mpegts "$OUT/ts_noaudio.ts"
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" "${M2[@]}" -b:v 400k -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f vob "$OUT/ps2_noaudio.mpg"
# FFmpeg's .m2ts muxer with MP2: stream type 0x06 without a descriptor,
# the PES stream id 0xC0 tells that it is MPEG audio.
"${FF[@]}" -f lavfi -i "$(src 176x144 0.5)" -f lavfi -i "$(sine48 0.5)" \
    -map 0:v -map 1:a "${M2[@]}" -q:v 10 -g 12 -bf 2 -c:a mp2 -b:a 128k -ac 2 \
    -flags +bitexact "${BX[@]}" -mpegts_m2ts_mode 1 -f mpegts "$OUT/ts_m2ts_mp2.m2ts"
# Blu-ray audio (registration descriptor "HDMV"): E-AC-3 (stream type
# 0x84) and TrueHD (0x83, no AC-3 core: FFmpeg's encoder writes none).
"${FF[@]}" -f lavfi -i "$(src 176x144 0.5)" -f lavfi -i "$(sine48 0.5)" \
    -map 0:v -map 1:a -map 1:a "${M2[@]}" -q:v 10 -g 12 -bf 2 -c:a:0 eac3 -b:a:0 96k \
    -c:a:1 truehd -strict -2 -ac 2 \
    -flags +bitexact "${BX[@]}" -mpegts_m2ts_mode 1 -f mpegts "$OUT/ts_m2ts_hd.m2ts"
# Blu-ray LPCM (0x80 under "HDMV"): 16-bit stereo, a 4-byte header in
# front of each PES payload; split into a WAV file.
"${FF[@]}" -f lavfi -i "$(src 176x144 0.4)" -f lavfi -i "$(sine48 0.2)" \
    -map 0:v -map 1:a "${M2[@]}" -q:v 10 -g 12 -bf 2 -c:a pcm_bluray -ac 2 \
    -flags +bitexact "${BX[@]}" -mpegts_m2ts_mode 1 -f mpegts "$OUT/ts_m2ts_lpcm.m2ts"
# A multiplex of three programs: radio (MP2 alone), MPEG-2 video with MP2,
# and another MPEG-2 video; the video read is the second program's.
"${FF[@]}" -f lavfi -i "$(sine 0.5)" -f lavfi -i "$(src 176x144 0.5)" \
    -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=0.5" \
    -f lavfi -i "testsrc=size=176x144:rate=25:duration=0.5" \
    -map 0:a -map 1:v -map 2:a -map 3:v -c:a mp2 -b:a 64k -ac 1 "${M2[@]}" -q:v 10 -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -program title=Radio:st=0 -program title=TV:st=1:st=2 \
    -program title=TV2:st=3 -f mpegts "$OUT/ts_prog2.ts"
# H.264 first in the PAT (an HD service), MPEG-2 video with MP2 in the
# second program: the video read is the second program's, which is not
# FFmpeg's first video stream.
"${FF[@]}" -f lavfi -i "$(src 176x144 0.2)" -f lavfi -i "$(src 176x144 0.5)" -f lavfi -i "$(sine 0.5)" \
    -map 0:v -map 1:v -map 2:a -c:v:0 libx264 -preset ultrafast -c:v:1 mpeg2video -threads 1 \
    -sc_threshold 1000000000 -q:v:1 10 -g 12 -bf 2 -c:a mp2 -b:a 64k -ac 1 \
    -flags +bitexact "${BX[@]}" -program title=HD:st=0 -program title=SD:st=1:st=2 -f mpegts "$OUT/ts_h264first.ts"
# H.264 alone in 192-byte packets, as a camcorder's .mts: refused by name.
"${FF[@]}" -f lavfi -i "$(src 176x144 0.4)" -c:v libx264 -preset ultrafast -threads 1 \
    -flags +bitexact "${BX[@]}" -mpegts_m2ts_mode 1 -f mpegts "$OUT/ts_h264.mts"
python3 "$TOOLS" tsdamage "$OUT/ts_m2v_mp2.ts" "$OUT/ts_lost.ts" lose
python3 "$TOOLS" tsdamage "$OUT/ts_m2v_mp2.ts" "$OUT/ts_badcc.ts" cc
# Losses in reference pictures after the first GOP: some slices of a
# P-picture, every slice of an I-picture. A frame there must not depend on
# where a decode run began.
"${FF[@]}" -f lavfi -i "$(src 176x144 1.5)" "${M2[@]}" -q:v 14 -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f mpegts "$TMP/refs.ts"
python3 "$TOOLS" tsdamage "$TMP/refs.ts" "$OUT/ts_lostref.ts" refs

# ---------------------------------------- DVD program streams, other audio
# -f dvd with AC-3 (private stream 1, sub-stream 0x80) and with LPCM
# (sub-stream 0xA0; FFmpeg's muxer reports every LPCM packet as a buffer
# underflow, hence its quieter log); an MPEG-1 system stream whose only
# audio is 0xC1.
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine48 1)" \
    -map 0:v -map 1:a "${M2[@]}" -b:v 400k -g 12 -bf 2 -c:a ac3 -b:a 128k -ac 2 \
    -flags +bitexact "${BX[@]}" -f dvd "$OUT/ps2_dvd_ac3.mpg"
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine48 1)" \
    -map 0:v -map 1:a "${M2[@]}" -b:v 400k -g 12 -bf 2 -c:a pcm_s16be -ac 2 \
    -flags +bitexact "${BX[@]}" -loglevel fatal -f dvd "$OUT/ps2_dvd_lpcm.mpg"
# DTS (sub-stream 0x88; FFmpeg's DTS encoder is marked experimental).
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine48 1)" \
    -map 0:v -map 1:a "${M2[@]}" -b:v 400k -g 12 -bf 2 -c:a dca -strict -2 -ac 2 \
    -flags +bitexact "${BX[@]}" -f dvd "$OUT/ps2_dvd_dts.mpg"
# A DVD with three audio tracks (two AC-3 languages and an MPEG audio
# commentary): sub-streams 0x80 and 0x81 and stream 0xC0.
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine48 1)" \
    -map 0:v -map 1:a -map 1:a -map 1:a "${M2[@]}" -b:v 400k -g 12 -bf 2 \
    -c:a:0 ac3 -b:a:0 192k -c:a:1 ac3 -b:a:1 96k -ac:a:1 1 -c:a:2 mp2 -b:a:2 128k \
    -flags +bitexact "${BX[@]}" -f dvd "$OUT/ps2_dvd_3a.mpg"
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" -f lavfi -i "$(sine 1)" \
    -map 0:v -map 1:a "${M1[@]}" -b:v 400k -g 12 -bf 2 -flags +cgop+bitexact \
    -c:a mp2 -b:a 128k -ac 2 "${BX[@]}" -f mpeg "$TMP/c0.mpg"
python3 "$TOOLS" restream "$TMP/c0.mpg" "$OUT/ps1_c1.mpg" c0 c1

# ------------------------------------------------- files cut anywhere
# A DVD program stream cut at a pack inside its first GOP (as a VOB of a
# set cut mid-VOBU): it starts with pictures of a GOP whose sequence header
# and I-picture are gone, then an open GOP.
tail -c +$((2048 * 7 + 1)) "$OUT/ps2_dvd_ac3.mpg" > "$OUT/ps2_cutpack.mpg"
# The same stream cut at an odd byte inside a pack, and a transport stream
# cut at an odd byte inside a packet.
tail -c +$((2048 * 7 + 1001)) "$OUT/ps2_dvd_ac3.mpg" > "$OUT/ps2_cutodd.mpg"
tail -c +$((188 * 60 + 101)) "$OUT/ts_m2v_mp2.ts" > "$OUT/ts_cutodd.ts"

# ---------------------------------------------------------------- MPEG-2 ES
"${FF[@]}" -f lavfi -i "$(src 176x144 2)" "${M2[@]}" -b:v 300k -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f mpeg2video "$OUT/m2_prog.m2v"
# Interlaced content: 50 fps source woven into 25 fps frames, so the two
# fields of a frame show different moments.
"${FF[@]}" -f lavfi -i "$(src 352x288 1 50),tinterlace=mode=interleave_top,setfield=tff" \
    "${M2[@]}" -b:v 1500k -g 12 -bf 2 -flags +ilme+ildct+bitexact -top 1 -alternate_scan 1 \
    "${BX[@]}" -f mpeg2video "$OUT/m2_tff.m2v"
"${FF[@]}" -f lavfi -i "$(src 352x288 1 50),tinterlace=mode=interleave_bottom,setfield=bff" \
    "${M2[@]}" -b:v 1500k -g 12 -bf 2 -flags +ilme+ildct+bitexact -top 0 \
    "${BX[@]}" -f mpeg2video "$OUT/m2_bff.m2v"
"${FF[@]}" -f lavfi -i "$(src 176x144 2)" "${M2[@]}" -pix_fmt yuv422p -profile:v 0 \
    -b:v 500k -g 12 -bf 2 -flags +bitexact "${BX[@]}" -f mpeg2video "$OUT/m2_422.m2v"
"${FF[@]}" -f lavfi -i "$(src 360x240 1)" "${M2[@]}" -b:v 600k -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f mpeg2video "$OUT/m2_360x240.m2v"
"${FF[@]}" -f lavfi -i "$(src 350x200 1)" "${M2[@]}" -b:v 600k -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f mpeg2video "$OUT/m2_350x200.m2v"
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" "${M2[@]}" -b:v 300k -g 12 -bf 2 \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
    -flags +bitexact "${BX[@]}" -f mpeg2video "$OUT/m2_bt709.m2v"

# ------------------------------------------------------------- mjpegtools
# Interlaced frame pictures from mpeg2enc (-I 1: field/frame motion and DCT
# decisions per macroblock). Per-field encoding (-I 2, field pictures)
# crashes in the Debian 12 build of mpeg2enc (SIGSEGV in field motion
# estimation), so field pictures are made by fixture_tools.py fieldpics.
"${FF[@]}" -f lavfi -i "$(src 352x288 1 50),tinterlace=mode=interleave_top,setfield=tff" \
    -pix_fmt yuv420p -field_order tt -f yuv4mpegpipe "$TMP/intl.y4m"
mpeg2enc -v 0 -f 3 -I 1 -b 1500 -M 0 -o "$OUT/mj_intl.m2v" < "$TMP/intl.y4m"
# Field pictures written by fixture_tools.py (DC-only intra blocks plus
# zero-vector field prediction, see fieldpics() there). Its own model of the
# decoded frames must match FFmpeg's decode exactly.
"${FF[@]}" -f lavfi -i "$(src 352x288 1 50),tinterlace=mode=interleave_top" \
    -f rawvideo -pix_fmt yuv420p "$TMP/fld.yuv"
python3 "$TOOLS" fieldpics "$TMP/fld.yuv" 352 288 25 "$OUT/fld_dc.m2v" "$TMP/fld_model.yuv"
"${FF[@]}" -threads 1 -i "$OUT/fld_dc.m2v" -fps_mode passthrough -f rawvideo \
    -pix_fmt yuv420p "$TMP/fld_dec.yuv"
cmp -s "$TMP/fld_model.yuv" "$TMP/fld_dec.yuv" ||
    echo "WARNING: fld_dc.m2v: FFmpeg's decode differs from the model" >&2
# The same with two field pairs of one parity (as damage or an odd encoder
# leaves them): frame 5 top+top, frame 9 bottom+bottom. A decoder pairs a
# field with the field after it whatever its parity, so the stream still
# has 25 frames.
python3 "$TOOLS" setfield "$OUT/fld_dc.m2v" "$OUT/fld_par.m2v" 11=1 18=2

# VCD: mpeg2enc -f 1 + mplex -f 1 (sectors padded with zero bytes).
"${FF[@]}" -f lavfi -i "$(src 352x288 2)" -pix_fmt yuv420p -f yuv4mpegpipe "$TMP/vcd.y4m"
mpeg2enc -v 0 -f 1 -M 0 -o "$TMP/vcd.m1v" < "$TMP/vcd.y4m"
# mpeg2enc's open GOPs (its default): GOPs of 9, 2 B-pictures between
# references, the leading two of each GOP after the first predicted from
# the GOP before.
"${FF[@]}" -f lavfi -i "$(src 176x144 1.6)" -pix_fmt yuv420p -f yuv4mpegpipe "$TMP/open.y4m"
mpeg2enc -v 0 -f 3 -g 9 -G 9 -R 2 -b 300 -M 0 -o "$OUT/mj_open.m2v" < "$TMP/open.y4m"
# The same stream in a transport stream (FFmpeg's muxer, a PES packet per
# picture): its only sequence header is the first, so a cut from a later
# GOP needs one before the I-picture.
"${FF[@]}" -fflags +genpts -r 25 -i "$OUT/mj_open.m2v" -c copy "${BX[@]}" -f mpegts "$OUT/ts_mj_open.ts"
"${FF[@]}" -f lavfi -i "$(sine 2)" -c:a mp2 -b:a 224k -ac 2 "${BX[@]}" -f mp2 "$TMP/vcd.mp2"
mplex -v 0 -f 1 -o "$OUT/mj_vcd.mpg" "$TMP/vcd.m1v" "$TMP/vcd.mp2"

# ------------------------------------------------- concatenated sequences
"${FF[@]}" -f lavfi -i "$(src 176x144 1)" "${M1[@]}" -b:v 300k -g 12 -bf 2 \
    -flags +cgop+bitexact "${BX[@]}" -f mpeg1video "$TMP/a.m1v"
"${FF[@]}" -f lavfi -i "testsrc=size=176x144:rate=25:duration=1" "${M1[@]}" -b:v 300k \
    -g 12 -bf 2 -flags +cgop+bitexact "${BX[@]}" -f mpeg1video "$TMP/b.m1v"
"${FF[@]}" -f lavfi -i "testsrc=size=352x288:rate=25:duration=1" "${M1[@]}" -b:v 900k \
    -g 12 -bf 2 -flags +cgop+bitexact "${BX[@]}" -f mpeg1video "$TMP/c.m1v"
# FFmpeg's elementary streams do not end with a sequence end code: append
# one (00 00 01 B7) to each part before concatenating.
seqend() { printf '\000\000\001\267'; }
{ cat "$TMP/a.m1v"; seqend; cat "$TMP/b.m1v"; seqend; } > "$OUT/cat_same.m1v"
{ cat "$TMP/a.m1v"; seqend; cat "$TMP/c.m1v"; seqend; } > "$OUT/cat_grow.m1v"

# Clips joined as a user joins files, `cat a.m1v b.m1v`: FFmpeg writes no
# sequence end code, so the next sequence header follows the last picture.
"${FF[@]}" -f lavfi -i "$(src 176x144 0.48)" "${M1[@]}" -b:v 300k -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f mpeg1video "$TMP/a_176x144.m1v"
"${FF[@]}" -f lavfi -i "testsrc=size=352x288:rate=25:duration=0.48" "${M1[@]}" -b:v 900k \
    -g 12 -bf 2 -flags +bitexact "${BX[@]}" -f mpeg1video "$TMP/b_352x288.m1v"
cat "$TMP/a_176x144.m1v" "$TMP/b_352x288.m1v" > "$OUT/cat_size.m1v"
# The same size, 4:2:0 then 4:2:2 (MPEG-2).
"${FF[@]}" -f lavfi -i "$(src 176x144 0.48)" "${M2[@]}" -b:v 300k -g 12 -bf 2 \
    -flags +bitexact "${BX[@]}" -f mpeg2video "$TMP/c_420.m2v"
"${FF[@]}" -f lavfi -i "testsrc=size=176x144:rate=25:duration=0.48" "${M2[@]}" \
    -pix_fmt yuv422p -profile:v 0 -b:v 500k -g 12 -bf 2 -flags +bitexact "${BX[@]}" \
    -f mpeg2video "$TMP/d_422.m2v"
cat "$TMP/c_420.m2v" "$TMP/d_422.m2v" > "$OUT/cat_chroma.m2v"
# A sequence header before every picture, the size changing at each one.
"${FF[@]}" -f lavfi -i "$(src 176x144 0.4)" "${M1[@]}" -q:v 6 -g 1 -bf 0 \
    -flags +bitexact "${BX[@]}" -f mpeg1video "$TMP/e_small.m1v"
"${FF[@]}" -f lavfi -i "$(src 352x288 0.4)" "${M1[@]}" -q:v 6 -g 1 -bf 0 \
    -flags +bitexact "${BX[@]}" -f mpeg1video "$TMP/e_large.m1v"
python3 "$TOOLS" alternate "$OUT/alt_size.m1v" "$TMP/e_small.m1v" "$TMP/e_large.m1v"

# ----------------------------------------- mjpegtools: DVD, SVCD, MPEG-1/2
# Interlaced MPEG-2 and MPEG-1 (VCD) files, each ending with the sequence
# end code mpeg2enc writes, joined in both orders.
"${FF[@]}" -f lavfi -i "$(src 352x288 0.48 50),tinterlace=mode=interleave_top,setfield=tff" \
    -pix_fmt yuv420p -field_order tt -f yuv4mpegpipe "$TMP/i12.y4m"
mpeg2enc -v 0 -f 3 -I 1 -b 1500 -R 2 -M 0 -o "$TMP/i12.m2v" < "$TMP/i12.y4m"
"${FF[@]}" -f lavfi -i "testsrc=size=352x288:rate=25:duration=0.48" -pix_fmt yuv420p \
    -f yuv4mpegpipe "$TMP/p12.y4m"
mpeg2enc -v 0 -f 1 -R 2 -M 0 -o "$TMP/p12.m1v" < "$TMP/p12.y4m"
cat "$TMP/i12.m2v" "$TMP/p12.m1v" > "$OUT/mix_i2m1.m2v"
cat "$TMP/p12.m1v" "$TMP/i12.m2v" > "$OUT/mix_m1i2.m2v"
# DVD (mpeg2enc -f 8 + mplex -f 8) and SVCD (-f 4) from progressive
# sources: progressive_sequence 0 with every frame progressive, as film on
# DVD and SVCD is coded.
"${FF[@]}" -f lavfi -i "$(src 360x288 0.4),scale=720:576:flags=bilinear" -pix_fmt yuv420p \
    -f yuv4mpegpipe "$TMP/dvd.y4m"
mpeg2enc -v 0 -f 8 -a 2 -R 2 -b 4000 -M 0 -o "$TMP/dvd.m2v" < "$TMP/dvd.y4m"
"${FF[@]}" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=0.5" -c:a mp2 -b:a 192k \
    -ac 2 "${BX[@]}" -f mp2 "$TMP/dvd.mp2"
mplex -v 0 -f 8 -o "$OUT/mj_dvd.mpg" "$TMP/dvd.m2v" "$TMP/dvd.mp2"
"${FF[@]}" -f lavfi -i "$(src 480x576 0.48)" -pix_fmt yuv420p -f yuv4mpegpipe "$TMP/svcd.y4m"
mpeg2enc -v 0 -f 4 -a 2 -R 2 -b 1800 -M 0 -o "$TMP/svcd.m2v" < "$TMP/svcd.y4m"
"${FF[@]}" -f lavfi -i "$(sine 0.5)" -c:a mp2 -b:a 224k -ac 2 "${BX[@]}" -f mp2 "$TMP/svcd.mp2"
mplex -v 0 -f 4 -o "$OUT/mj_svcd.mpg" "$TMP/svcd.m2v" "$TMP/svcd.mp2"
# NTSC film with 3:2 pulldown flags (-p): 23.976 fps coded, 29.97 shown.
"${FF[@]}" -f lavfi -i "$(src 352x480 0.75 24000/1001)" -pix_fmt yuv420p \
    -f yuv4mpegpipe "$TMP/film.y4m"
mpeg2enc -v 0 -f 8 -n n -p -a 2 -R 2 -g 12 -G 12 -b 3000 -M 0 \
    -o "$OUT/mj_pulldown.m2v" < "$TMP/film.y4m"
python3 "$TOOLS" pulldown "$OUT/mj_pulldown.m2v"
# One sequence whose GOPs alternate between interlaced (-I 1) and
# progressive (-I 0) frames, as broadcast switching between video and film
# gives: closed GOPs of 6 from two DVD encodes of the same source.
"${FF[@]}" -f lavfi -i "$(src 352x288 0.96 50),tinterlace=mode=interleave_top,setfield=tff" \
    -pix_fmt yuv420p -field_order tt -f yuv4mpegpipe "$TMP/mix.y4m"
mpeg2enc -v 0 -f 8 -a 2 -I 1 -R 2 -g 6 -G 6 -c -b 2000 -M 0 -o "$TMP/mix_i.m2v" < "$TMP/mix.y4m"
mpeg2enc -v 0 -f 8 -a 2 -I 0 -R 2 -g 6 -G 6 -c -b 2000 -M 0 -o "$TMP/mix_p.m2v" < "$TMP/mix.y4m" 2>/dev/null
python3 "$TOOLS" alternate "$OUT/mj_mixed.m2v" "$TMP/mix_i.m2v" "$TMP/mix_p.m2v"

# An odd height, interlaced: FFmpeg's encoder rounds odd heights down, so
# a 288-row stream says 287 rows in its sequence headers (the coded picture,
# and so the top field's last row, stay). 288 = 9 x 32 rows: the coded
# picture has no padding rows, which the reference (FFmpeg's displayed
# picture) would lack.
"${FF[@]}" -f lavfi -i "$(src 352x288 0.48 50),tinterlace=mode=interleave_top,setfield=tff" \
    "${M2[@]}" -b:v 1000k -g 12 -bf 2 -flags +ilme+ildct+bitexact -top 1 \
    "${BX[@]}" -f mpeg2video "$TMP/tff288.m2v"
python3 "$TOOLS" setheight "$TMP/tff288.m2v" "$OUT/m2_tff287.m2v" 287
# 4:2:2 interlaced (studio/broadcast 422P), top field first.
"${FF[@]}" -f lavfi -i "$(src 176x144 0.96 50),tinterlace=mode=interleave_top,setfield=tff" \
    "${M2[@]}" -pix_fmt yuv422p -profile:v 0 -b:v 800k -g 12 -bf 2 \
    -flags +ilme+ildct+bitexact -top 1 "${BX[@]}" -f mpeg2video "$OUT/m2_422i.m2v"

# ------------------------------------------------------- expected values
cd "$OUT"
{
    echo "# ZUNT fixture expectations, written by scripts/make_fixtures.sh."
    echo "# One line per file: name key=value ... (see README.md)."
    python3 "$TOOLS" describe "$OUT" \
        m1_closed.m1v m1_open.m1v m1_opencut.m1v m1_nob.m1v m1_intra.m1v \
        m1_bf3.m1v m2_bf4.m2v m2_bf7.m2v mj_open.m2v \
        ps1_p1024.mpg ps1_p2048.mpg ps1_p4096.mpg ps1_p8192.mpg ps1_noaudio.mpg \
        ps2_vob.mpg \
        m2_prog.m2v m2_tff.m2v m2_bff.m2v m2_422.m2v m2_360x240.m2v \
        m2_350x200.m2v m2_bt709.m2v mj_intl.m2v fld_dc.m2v fld_par.m2v mj_vcd.mpg \
        cat_same.m1v cat_grow.m1v cat_size.m1v cat_chroma.m2v alt_size.m1v \
        mix_i2m1.m2v mix_m1i2.m2v mj_dvd.mpg mj_svcd.mpg mj_pulldown.m2v \
        mj_mixed.m2v m2_tff287.m2v m2_422i.m2v \
        ts_m2v_mp2.ts ts_m1v_ac3.ts ts_m2ts.m2ts ts_lost.ts ts_badcc.ts ts_lostref.ts \
        ts_m2ts_mp2.m2ts ts_m2ts_hd.m2ts ts_m2ts_lpcm.m2ts ts_prog2.ts ts_h264first.ts \
        ts_m2v_aac.ts ps2_dvd_ac3.mpg ps2_dvd_lpcm.mpg ps2_dvd_dts.mpg ps1_c1.mpg \
        ps2_dvd_3a.mpg ts_mj_open.ts ps2_cutpack.mpg ps2_cutodd.mpg ts_cutodd.ts ts_noaudio.ts ps2_noaudio.mpg
    python3 "$TOOLS" describe "$OUT" "$ROOT/samples/sample.mpg"
} > expected.txt 2> notes.txt
cat notes.txt >&2
ls -l "$OUT"
du -sh "$OUT"
