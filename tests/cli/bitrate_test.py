#!/usr/bin/env python3
"""zunt-cli bitrate against ffprobe's packets of the video stream.

For every undamaged fixture and the sample clip: the bytes per second (the
packets of each second of decoding order), the average, the peak over one
second (a frame rate's worth of consecutive packets), the largest picture,
and the GOPs (each begins with a key packet, together they hold every
byte) as a few lines of Python work them out from ffprobe's packets; the
text table says the same as the JSON. The frame rate is ffprobe's average
one (its r_frame_rate counts fields in a 3:2 pulldown stream). Then the
usage mistakes and a PNG that cannot be written.

usage: bitrate_test.py ZUNT_CLI FIXTURES_DIR SAMPLES_DIR plot|noplot
(noplot: a zunt-cli built without the window, whose --png says so)
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

CLI, FIXTURES, SAMPLES, PLOT = sys.argv[1:5]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*args):
    p = subprocess.run([CLI, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def probe(path, stream):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                          "packet=size,flags:stream=avg_frame_rate", "-of", "json", path],
                         stdout=subprocess.PIPE, check=True).stdout
    data = json.loads(out)
    packets = [(int(p["size"]), "K" in p["flags"]) for p in data["packets"]]
    return packets, Fraction(data["streams"][0]["avg_frame_rate"])


def close(a, b):
    return math.isclose(a, b, rel_tol=1e-9)


def expected_keys(name):
    """The fixture's line of expected.txt as a dict."""
    expected = os.path.join(FIXTURES, "expected.txt")
    if os.path.exists(expected):
        for line in open(expected):
            if line.startswith(name + " "):
                return dict(kv.split("=", 1) for kv in line.split()[1:] if "=" in kv)
    return {}


def listed_packets(name, packets):
    """The packets of the pictures the program lists: expected.txt's key
    skipped names the B-pictures right after the first listed one, and
    FFmpeg's parser makes its own packets of the bytes before the first
    sequence header, so the listed ones are counted from the end."""
    keys = expected_keys(name)
    if "skipped" not in keys:
        return packets
    leading = int(keys["skipped"].split(",")[1])
    first = len(packets) - (int(keys["pics"]) - 1) - leading - 1
    return packets[first:first + 1] + packets[first + 1 + leading:]


def check_file(path):
    name = os.path.basename(path)
    # Of a transport stream, the video of the program zunt-cli reads.
    keys = expected_keys(name)
    packets, rate = probe(path, "i:0x" + keys["pid"] if "pid" in keys else "v:0")
    packets = listed_packets(name, packets)
    fps = float(rate)
    sizes = [s for s, _ in packets]
    code, out, err = run("bitrate", "--json", path)
    check(code == 0, f"{name}: exit {code}: {err}")
    if code != 0:
        return
    got = json.loads(out)
    check(close(got["frameRate"], fps), f"{name}: frame rate {got['frameRate']} != {fps}")
    check([p["bytes"] for p in got["pictureSizes"]] == sizes, f"{name}: picture sizes differ from ffprobe's packets")

    seconds = {}
    for i, s in enumerate(sizes):
        seconds.setdefault(math.floor(i / fps), []).append(s)
    expected = [(t, sum(v), len(v)) for t, v in sorted(seconds.items())]
    rows = [(round(r["time"]), r["bytes"], r["pictures"]) for r in got["seconds"]]
    check(rows == expected, f"{name}: seconds {rows} != {expected}")
    for r in got["seconds"]:
        check(close(r["bitRate"], r["bytes"] * 8 * fps / r["pictures"]), f"{name}: second {r['time']} rate")

    average = sum(sizes) * 8 / (len(sizes) / fps)
    check(close(got["averageBitRate"], average), f"{name}: average {got['averageBitRate']} != {average}")
    window = min(len(sizes), max(1, round(fps)))
    peak = max(sum(sizes[i:i + window]) for i in range(len(sizes) - window + 1)) * 8 * fps / window
    check(close(got["peakSecond"]["bitRate"], peak), f"{name}: peak second {got['peakSecond']['bitRate']} != {peak}")
    check(got["largestPicture"]["bytes"] == max(sizes), f"{name}: largest picture")
    check(sizes[got["largestPicture"]["picture"]] == max(sizes), f"{name}: largest picture's place")

    gops = got["gops"]
    check(sum(g["bytes"] for g in gops) == sum(sizes), f"{name}: GOPs do not hold every byte")
    for g in gops:
        check(packets[g["firstPicture"]][1], f"{name}: GOP at picture {g['firstPicture']} starts without a key packet")
    check(close(got["peakGop"]["bitRate"], max(g["bytes"] * 8 * fps / g["pictures"] for g in gops)),
          f"{name}: peak GOP")

    code, out, _ = run("info", "--json", path)
    check(code == 0 and close(json.loads(out)["measuredBitRate"], average), f"{name}: info's measuredBitRate")

    # The text form: one row per second with the same rate, then the summary.
    code, out, _ = run("bitrate", path)
    lines = out.splitlines()
    check(code == 0 and len(lines) == len(got["seconds"]) + 2, f"{name}: text table has {len(lines)} lines")
    for line, r in zip(lines[1:], got["seconds"]):
        check(abs(float(line.split()[1]) - r["bitRate"] / 1000) <= 0.05, f"{name}: text row {line!r}")
    check(lines and lines[-1].startswith(f"average {average / 1000:.1f} kbit/s"), f"{name}: summary {lines[-1:]}")
    code, out, _ = run("bitrate", "--gop", path)
    check(code == 0 and len(out.splitlines()) == len(gops) + 2, f"{name}: --gop rows")


def main():
    paths = [os.path.join(FIXTURES, f) for f in sorted(os.listdir(FIXTURES))
             if f.endswith((".m1v", ".m2v", ".mpg", ".ts", ".m2ts"))
             # read by the program, undamaged (each reader loses other bytes)
             and expected_keys(f) and "damaged" not in expected_keys(f)]
    paths.append(os.path.join(SAMPLES, "sample.mpg"))
    for path in paths:
        check_file(path)

    sample = os.path.join(SAMPLES, "sample.mpg")
    for args, status in [(["bitrate", sample, "--png"], 2),
                         (["bitrate", "--limit", "fast", sample], 2),
                         (["bitrate", "--limit", "-1", "--png", "x.png", sample], 2),
                         (["bitrate", "/nonexistent/clip.mpg"], 1)]:
        code, _, err = run(*args)
        check(code == status and err, f"{args}: exit {code}, stderr {err!r}")
    with tempfile.TemporaryDirectory() as d:
        if PLOT != "plot":
            code, _, err = run("bitrate", "--png", os.path.join(d, "plot.png"), sample)
            check(code == 1 and "--png is not available" in err and not os.listdir(d), f"no plot: {code}, {err!r}")
            return report()
        code, _, err = run("bitrate", "--png", os.path.join(d, "missing", "plot.png"), sample)
        check(code == 1 and "cannot write" in err, f"PNG into a missing folder: exit {code}, {err!r}")
        target = os.path.join(d, "plot.png")
        code, out, err = run("bitrate", "--png", target, "--limit", "9.8", sample)
        check(code == 0 and out == "", f"PNG: exit {code}, stdout {out!r}")
        with open(target, "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "PNG: not a PNG file")
        check(os.listdir(d) == ["plot.png"], f"PNG: the folder holds {os.listdir(d)}")
    # The plot is a module zunt-cli loads for --png only: a zunt-cli without
    # it, or beside a file that is no module, says so and writes nothing,
    # and its other verbs do not need it.
    for module in [None, b"not a module\n"]:
        with tempfile.TemporaryDirectory() as d:
            alone = os.path.join(d, "zunt-cli")
            shutil.copy(CLI, alone)
            if module:
                with open(os.path.join(d, "zunt-plot.so"), "wb") as f:
                    f.write(module)
            target = os.path.join(d, "plot.png")
            p = subprocess.run([alone, "bitrate", "--png", target, sample], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=120)
            err = p.stderr.decode()
            check(p.returncode == 1 and "--png is not available" in err and not os.path.exists(target),
                  f"without the module {module!r}: exit {p.returncode}, {err!r}")
            p = subprocess.run([alone, "bitrate", sample], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=120)
            check(p.returncode == 0 and b"average" in p.stdout, f"without the module {module!r}: table")
    return report()


def report():
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
