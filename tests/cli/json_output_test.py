#!/usr/bin/env python3
"""zunt-cli info --json and list --json, read back with a JSON parser.

For every fixture and the sample clip: the JSON parses, agrees with the text
form line for line, and its container, codec, size and counts agree with the
fixture's expectations (tests/fixtures/expected.txt, written from FFmpeg's
and the fixture script's own reading of each stream); the frame rate, the
bit rate, the audio streams and each listed frame's picture offset agree
with what ffprobe reports for the same file. File names with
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


def ffprobe(path, *entries):
    p = subprocess.run(["ffprobe", "-v", "error", "-of", "json", *entries, path], stdout=subprocess.PIPE, timeout=120)
    return json.loads(p.stdout)


AUDIO_CODECS = {"mpeg-audio": ("mp1", "mp2", "mp3"), "ac3": ("ac3",), "dts": ("dts",), "aac": ("aac",),
                "lpcm": ("pcm_dvd",)}


def check_against_ffprobe(path, info, expected):
    name = os.path.basename(path)
    streams = ffprobe(path, "-show_streams")["streams"]
    video = next(s for s in streams if s["codec_type"] == "video")
    check(info["frameRateRational"] in (video["avg_frame_rate"], video["r_frame_rate"]),
          f"{name}: frameRateRational {info['frameRateRational']} vs ffprobe {video['avg_frame_rate']}")
    # ffprobe reads the first sequence header; a stream of several parts may change the rate later.
    one_part = not expected or "," not in expected.get("parts", "")
    if one_part and video.get("bit_rate", "N/A") != "N/A" and int(video["bit_rate"]) != 0x3FFFF * 400:
        check(info["bitRate"] == int(video["bit_rate"]), f"{name}: bitRate {info['bitRate']} vs ffprobe {video['bit_rate']}")
    # ffprobe names a program stream's MPEG audio 0x1c0 where the stream id is c0.
    theirs = sorted((int(s["id"], 16) & ~0x100 if int(s["id"], 16) & 0x1c0 == 0x1c0 else int(s["id"], 16), s["codec_name"])
                    for s in streams if s["codec_type"] == "audio")
    ours = sorted((int(a["id"], 16), a["codec"]) for a in info["audioStreams"])
    check([i for i, _ in ours] == [i for i, _ in theirs], f"{name}: audio {ours} vs ffprobe {theirs}")
    for (_, codec), (_, their_codec) in zip(ours, theirs):
        check(their_codec in AUDIO_CODECS.get(codec, ()), f"{name}: audio codec {codec} vs ffprobe {their_codec}")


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

for f in failures:
    print("FAIL:", f)
print(f"{len(streams)} streams, {len(failures)} failures")
sys.exit(1 if failures else 0)
