#!/usr/bin/env python3
"""zunt-cli info --json and list --json, read back with a JSON parser.

For every fixture and the sample clip: the JSON parses, agrees with the text
form line for line, and its container, codec, size and counts agree with the
fixture's expectations (tests/fixtures/expected.txt, written from FFmpeg's
and the fixture script's own reading of each stream); the frame rate, the
bit rate, the field order, the aspect ratios, the audio streams and each
listed frame's picture offset agree with what ffprobe reports for the same
file; so do the aspect ratios of copies whose headers name every aspect ratio
code and a range of display sizes. File names with
quotes, newlines and bytes that are not UTF-8 come back as valid JSON
strings.

usage: json_output_test.py ZUNT_CLI FIXTURES_DIR SAMPLES_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

CLI, FIXTURES, SAMPLES = sys.argv[1:4]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*args):
    p = subprocess.run([CLI, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return p.returncode, p.stdout, p.stderr


def expectations():
    table = {}
    with open(os.path.join(FIXTURES, "expected.txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, *pairs = line.split()
            table[name] = dict(p.split("=", 1) for p in pairs)
    return table


def text_fields(out):
    fields = {}
    for line in out.decode("utf-8", "replace").splitlines():
        name, _, value = line.partition(": ")
        fields[name] = value
    return fields


def check_info(path, expected):
    name = os.path.basename(path)
    status, out, _ = run("info", "--json", path)
    text_status, text_out, _ = run("info", path)
    check(status == text_status, f"{name}: info --json status {status}, text {text_status}")
    info = json.loads(out)
    text = text_fields(text_out)
    check(info["file"] == path, f"{name}: file {info['file']!r}")
    check(info["message"] == text["message"], f"{name}: message {info['message']!r} vs {text['message']!r}")
    for key in ("systemStream", "width", "height", "picCount", "gopCount", "hasAudio"):
        check(isinstance(info[key], int) and info[key] == int(text[key]), f"{name}: {key} {info[key]!r} vs {text[key]}")
    if "frameRate" not in info:
        check(status == 1, f"{name}: no frameRate, status {status}")
        return info
    check(isinstance(info["frameRate"], (int, float)) and abs(info["frameRate"] - float(text["frameRate"])) < 1e-6,
          f"{name}: frameRate {info['frameRate']!r} vs {text['frameRate']}")
    # The header's 0x3FFFF names no rate: null, not 104857200 bit/s.
    variable = float(text["bitRate"]) == 0x3FFFF * 400
    check(info["bitRateMode"] == "variable" if variable else info["bitRateMode"] in ("constant", "maximum"),
          f"{name}: bitRateMode {info['bitRateMode']!r} for {text['bitRate']}")
    check(info["bitRate"] is None if variable else abs(info["bitRate"] - float(text["bitRate"])) < 1e-6,
          f"{name}: bitRate {info['bitRate']!r} vs {text['bitRate']}")
    num, den = (int(x) for x in info["frameRateRational"].split("/"))
    check(abs(num / den - info["frameRate"]) < 1e-9, f"{name}: {info['frameRateRational']} vs {info['frameRate']}")
    check(abs(info["duration"] - info["picCount"] / info["frameRate"]) < 1e-9, f"{name}: duration {info['duration']}")
    check_against_ffprobe(path, info, expected)
    if expected:
        check(info["codec"] == ("mpeg2video" if expected["mpeg"] == "2" else "mpeg1video"), f"{name}: codec {info['codec']}")
        check(info["container"] == {"es": "elementary", "ps": "system", "ts": "transport"}[expected["kind"]],
              f"{name}: container {info['container']}")
        check(info["width"] == int(expected["width"]) and info["height"] == int(expected["height"]),
              f"{name}: size {info['width']}x{info['height']}")
        check(info["picCount"] == int(expected["pics"]), f"{name}: picCount {info['picCount']}")
        check(info["gopCount"] == int(expected["gops"]), f"{name}: gopCount {info['gopCount']}")
        check(info["hasAudio"] == int(expected["audio"]), f"{name}: hasAudio {info['hasAudio']}")
    return info


def video_stream(expected):
    """ffprobe's stream specifier of the video zunt-cli reads: of a transport
    stream the video PID of the program it chose (which need not hold
    ffprobe's first video stream), else the first video stream."""
    return "i:0x" + expected["pid"] if expected and "pid" in expected else "v:0"


def ffprobe(path, *entries):
    p = subprocess.run(["ffprobe", "-v", "error", "-of", "json", *entries, path], stdout=subprocess.PIPE, timeout=120)
    return json.loads(p.stdout)


AUDIO_CODECS = {"mpeg-audio": ("mp1", "mp2", "mp3"), "ac3": ("ac3",), "dts": ("dts",), "aac": ("aac",),
                "lpcm": ("pcm_dvd", "pcm_bluray"), "eac3": ("eac3",), "truehd": ("truehd",)}


def check_against_ffprobe(path, info, expected):
    name = os.path.basename(path)
    probed = ffprobe(path, "-show_streams", "-show_programs")
    streams = probed["streams"]
    # The video read: of a transport stream the PID info names, else the first MPEG video.
    mpeg = [s for s in streams if s.get("codec_name") in ("mpeg1video", "mpeg2video")]
    if info["container"] == "transport":
        mpeg = [s for s in mpeg if int(s["id"], 16) == int(info["videoPid"], 16)]
        check(not expected or int(info["videoPid"], 16) == int(expected["pid"], 16),
              f"{name}: videoPid {info['videoPid']} vs expected.txt's {expected and expected['pid']}")
        # ffprobe lists the programs in the PAT's order.
        first = next((p for p in probed.get("programs", [])
                      if any(s.get("codec_name") in ("mpeg1video", "mpeg2video") for s in p.get("streams", []))), None)
        check(first is None or bool(mpeg) and any(s["index"] == mpeg[0]["index"] for s in first["streams"]),
              f"{name}: videoPid {info['videoPid']} is not in the first program with MPEG video")
    else:
        check(info["videoPid"] is None, f"{name}: videoPid {info['videoPid']} outside a transport stream")
    check(len(mpeg) > 0, f"{name}: ffprobe has no MPEG video stream of PID {info['videoPid']}")
    if not mpeg:
        return
    video = mpeg[0]
    # Of a stream of several parts, ffprobe's stream describes whichever part it probed last.
    one_part = not expected or "," not in expected.get("parts", "")
    if one_part:
        check(info["codec"] == video["codec_name"], f"{name}: codec {info['codec']} vs ffprobe {video['codec_name']}")
        check((info["width"], info["height"]) == (video["width"], video["height"]),
              f"{name}: size {info['width']}x{info['height']} vs ffprobe {video['width']}x{video['height']}")
    # Of a multiplex, the streams of the program that holds that video.
    for program in probed.get("programs", []):
        if any(s["index"] == video["index"] for s in program.get("streams", [])):
            inside = {s["index"] for s in program["streams"]}
            streams = [s for s in streams if s["index"] in inside]
    check(info["frameRateRational"] in (video["avg_frame_rate"], video["r_frame_rate"]),
          f"{name}: frameRateRational {info['frameRateRational']} vs ffprobe {video['avg_frame_rate']}")
    # ffprobe reads the first sequence header; a stream of several parts may change the rate later.
    if one_part and video.get("bit_rate", "N/A") != "N/A" and int(video["bit_rate"]) != 0x3FFFF * 400:
        check(info["bitRate"] == int(video["bit_rate"]), f"{name}: bitRate {info['bitRate']} vs ffprobe {video['bit_rate']}")
    # ffprobe names a program stream's MPEG audio 0x1c0 where the stream id is c0.
    theirs = sorted((int(s["id"], 16) & ~0x100 if int(s["id"], 16) & 0x1c0 == 0x1c0 else int(s["id"], 16), s["codec_name"])
                    for s in streams if s["codec_type"] == "audio")
    # FFmpeg lists a TrueHD PID a second time as its AC-3 core: one stream of the file.
    theirs = [t for k, t in enumerate(theirs) if not any(u[0] == t[0] for u in theirs[:k])]
    ours = sorted((int(a["id"], 16), a["codec"]) for a in info["audioStreams"])
    check([i for i, _ in ours] == [i for i, _ in theirs], f"{name}: audio {ours} vs ffprobe {theirs}")
    for (_, codec), (_, their_codec) in zip(ours, theirs):
        check(their_codec in AUDIO_CODECS.get(codec, ()), f"{name}: audio codec {codec} vs ffprobe {their_codec}")
    check_shape(path, info, expected, video if one_part else None)


def first_frame(path, expected):
    frames = ffprobe(path, "-select_streams", video_stream(expected), "-show_entries",
                     "frame=interlaced_frame,top_field_first,sample_aspect_ratio")["frames"]
    return frames[0] if frames else {}


def ratio(text):
    """ffprobe's "N:M", None for none."""
    if not text or text in ("0:1", "N/A"):
        return None
    return text


def check_shape(path, info, expected, video):
    """Field order and aspect ratios: the first frame as ffprobe decodes it,
    and ffprobe's stream values where the file is one part (of several,
    ffprobe's stream describes whichever part it probed last)."""
    name = os.path.basename(path)
    frame = first_frame(path, expected)
    order = "progressive" if not frame.get("interlaced_frame") else "tt" if frame.get("top_field_first") else "bb"
    check(info["fieldOrder"] == order, f"{name}: fieldOrder {info['fieldOrder']} vs ffprobe's first frame {frame}")
    sar = ratio(frame.get("sample_aspect_ratio"))
    check(info["sampleAspectRatio"] == sar, f"{name}: sampleAspectRatio {info['sampleAspectRatio']} vs ffprobe {sar}")
    if video is None:
        return
    # MPEG-1 frames are progressive, ffprobe says "unknown". Of field
    # pictures, ffprobe's stream value reads top_field_first, which a field
    # picture always codes 0: its frames give the first field.
    theirs = video.get("field_order", "unknown")
    if theirs == "unknown" and video["codec_name"] == "mpeg1video":
        theirs = "progressive"
    if not (expected and expected.get("struct") == "field"):
        check(info["fieldOrder"] == theirs, f"{name}: fieldOrder {info['fieldOrder']} vs ffprobe {theirs}")
    for ours, key in (("sampleAspectRatio", "sample_aspect_ratio"), ("displayAspectRatio", "display_aspect_ratio")):
        check(info[ours] == ratio(video.get(key)), f"{name}: {ours} {info[ours]} vs ffprobe {video.get(key)}")


def picture_offsets(path, data):
    """Each frame's picture start code from ffprobe: the first at or after the frame's packet."""
    frames = ffprobe(path, "-select_streams", "v:0", "-show_entries", "frame=pkt_pos")["frames"]
    return [data.find(b"\0\0\1\0", int(f["pkt_pos"])) for f in frames]


def check_list(path, info, expected):
    name = os.path.basename(path)
    status, out, _ = run("list", "--json", path)
    _, text_out, _ = run("list", path)
    check(status == 0, f"{name}: list --json status {status}")
    frames = json.loads(out)
    labels = text_out.decode().splitlines()
    check(len(frames) == len(labels) == info["picCount"], f"{name}: {len(frames)} frames, {len(labels)} labels")
    with open(path, "rb") as f:
        data = f.read()
    offsets = [frame["offset"] for frame in frames]
    check(len(set(offsets)) == len(offsets) or expected is None or expected["types"].startswith("B"),
          f"{name}: a picture offset listed twice")
    elementary = expected and expected["kind"] == "es"
    for i, (frame, label) in enumerate(zip(frames, labels)):
        ok = (frame["number"] == i and frame["label"] == label and frame["type"] == label[6]
              and abs(frame["time"] - (i / info["frameRate"] if info["frameRate"] else 0)) < 1e-9)
        check(ok, f"{name}: frame {i}: {frame} vs {label!r}")
        offset = frame["offset"]
        check(isinstance(offset, int) and 0 <= offset < len(data), f"{name}: frame {i}: offset {offset}")
        # In an elementary stream the offset is where the frame's own picture
        # start code stands: picture_coding_type follows temporal_reference.
        if elementary:
            coded = "?IPBD????"[(data[offset + 5] >> 3) & 7] if offset + 6 <= len(data) else "?"
            ok = ok and data[offset:offset + 4] == b"\0\0\1\0" and coded == frame["type"]
            check(ok, f"{name}: frame {i}: no {frame['type']} picture start code at {offset}")
        if not ok:
            break
    # ffprobe's frames in display order, where FFmpeg outputs them all from one part.
    if elementary and int(expected["frames"]) == len(frames) and "," not in expected["parts"]:
        reference = picture_offsets(path, data)
        check(offsets == reference, f"{name}: offsets {offsets[:8]}... vs ffprobe {reference[:8]}...")


def patched_aspect(data, code, display):
    """A copy whose sequence headers name aspect ratio code and whose
    sequence display extensions name the display size."""
    d = bytearray(data)
    at = d.find(b"\0\0\1\xb3")
    while at >= 0:
        d[at + 7] = (d[at + 7] & 0x0F) | code << 4
        at = d.find(b"\0\0\1\xb3", at + 4)
    at = d.find(b"\0\0\1\xb5")
    while at >= 0 and display:
        if d[at + 4] >> 4 == 2:  # id, video_format, colour_description [24 bits], sizes
            bits = int.from_bytes(d[at + 4:at + 12], "big")
            low = 64 - 8 - (24 if bits >> 56 & 1 else 0)
            mask = (1 << 14) - 1
            bits &= ~(mask << (low - 14) | mask << (low - 29))
            bits |= display[0] << (low - 14) | display[1] << (low - 29)
            d[at + 4:at + 12] = bits.to_bytes(8, "big")
        at = d.find(b"\0\0\1\xb5", at + 4)
    return bytes(d)


def check_aspect_codes():
    """Every aspect ratio code of MPEG-1 (a pel aspect ratio) and of MPEG-2
    (a display aspect ratio, over display sizes that do and do not give the
    frame a common shape), reserved codes too, against ffprobe."""
    cases = [("m1_intra.m1v", code, None) for code in range(16)]
    cases += [("mj_mixed.m2v", code, size) for code in (0, 1, 2, 3, 4, 5, 15)
              for size in ((352, 288), (264, 288), (352, 216), (480, 288), (264, 216))]
    with tempfile.TemporaryDirectory() as tmp:
        for fixture, code, size in cases:
            with open(os.path.join(FIXTURES, fixture), "rb") as f:
                data = patched_aspect(f.read(), code, size)
            path = os.path.join(tmp, fixture)
            with open(path, "wb") as f:
                f.write(data)
            _, out, _ = run("info", "--json", path)
            info = json.loads(out)
            video = ffprobe(path, "-show_streams")["streams"][0]
            for ours, key in (("sampleAspectRatio", "sample_aspect_ratio"), ("displayAspectRatio", "display_aspect_ratio")):
                check(info.get(ours) == ratio(video.get(key)),
                      f"{fixture} aspect code {code} display {size}: {ours} {info.get(ours)} vs ffprobe {video.get(key)}")


def check_names():
    sample = os.path.join(SAMPLES, "sample.mpg")
    with tempfile.TemporaryDirectory() as tmp:
        cases = [(b'say "cut"\nhere.mpg', 'say "cut"\nhere.mpg'),
                 (b"caf\xe9.mpg", "caf\ufffd.mpg"),           # Latin-1
                 (b"a\xc0\xafb.mpg", "a\ufffd\ufffdb.mpg"),   # overlong '/'
                 (b"s\xed\xa0\x80.mpg", "s\ufffd\ufffd\ufffd.mpg"),  # a surrogate
                 ("ü\t€.mpg".encode(), "ü\t€.mpg")]
        for raw, shown in cases:
            path = os.path.join(os.fsencode(tmp), raw)
            with open(sample, "rb") as src, open(path, "wb") as dst:
                dst.write(src.read())
            p = subprocess.run([os.fsencode(CLI), b"info", b"--json", path], stdout=subprocess.PIPE, timeout=60)
            info = json.loads(p.stdout)
            check(info["file"] == tmp + "/" + shown, f"name {raw!r}: {info['file']!r}")
            check(info["picCount"] == 100, f"name {raw!r}: picCount {info.get('picCount')}")
        missing = os.path.join(tmp, 'no "such"\nfile.mpg')
        # Both verbs give the same object on an error, with the system's text.
        for verb in ("info", "list"):
            status, out, err = run(verb, "--json", missing)
            failure = json.loads(out)
            check(status == 1 and failure == {"file": missing, "message": missing + ": No such file or directory"}
                  and err.decode() == "zunt-cli: " + failure["message"] + "\n",
                  f"{verb} of a missing file: status {status}, {failure}, {err!r}")


table = expectations()
streams = sorted(os.path.join(FIXTURES, n) for n in table if os.path.exists(os.path.join(FIXTURES, n)))
streams.append(os.path.join(SAMPLES, "sample.mpg"))
for path in streams:
    expected = table.get(os.path.basename(path))
    info = check_info(path, expected)
    if "picCount" in info:
        check_list(path, info, expected)
check_names()
check_aspect_codes()

for f in failures:
    print("FAIL:", f)
print(f"{len(streams)} streams, {len(failures)} failures")
sys.exit(1 if failures else 0)
