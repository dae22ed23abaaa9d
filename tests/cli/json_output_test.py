#!/usr/bin/env python3
"""zunt-cli info --json and list --json, read back with a JSON parser.

For every fixture and the sample clip: the JSON parses, agrees with the text
form line for line, and its container, codec, size and counts agree with the
fixture's expectations (tests/fixtures/expected.txt, written from FFmpeg's
and the fixture script's own reading of each stream). File names with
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
    for key in ("frameRate", "bitRate"):
        check(isinstance(info[key], (int, float)) and abs(info[key] - float(text[key])) < 1e-6,
              f"{name}: {key} {info[key]!r} vs {text[key]}")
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
    previous = -1
    for i, (frame, label) in enumerate(zip(frames, labels)):
        ok = (frame["number"] == i and frame["label"] == label and frame["type"] == label[6]
              and abs(frame["time"] - (i / info["frameRate"] if info["frameRate"] else 0)) < 1e-9)
        check(ok, f"{name}: frame {i}: {frame} vs {label!r}")
        offset = frame["offset"]
        check(isinstance(offset, int) and offset > previous, f"{name}: frame {i}: offset {offset} after {previous}")
        previous = offset
        # In an elementary stream the offset is where a picture start code stands.
        if expected and expected["kind"] == "es":
            check(data[offset:offset + 4] == b"\0\0\1\0", f"{name}: frame {i}: no picture start code at {offset}")
        if not ok:
            break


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
        status, out, err = run("info", "--json", missing)
        info = json.loads(out)
        check(status == 1 and "picCount" not in info and info["message"] in err.decode(),
              f"missing file: status {status}, {info}, {err!r}")
        status, out, err = run("list", "--json", missing)
        check(status == 1 and out == b"" and err, f"list of a missing file: {status} {out!r} {err!r}")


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
