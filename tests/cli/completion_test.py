#!/usr/bin/env python3
"""The bash completion of zunt-cli against the program itself and a folder.

The verbs it offers are those zunt-cli --help lists, each verb's options
those its own --help names; a name with blanks comes back as one word, MPEG
files and folders before other names, and after "--" no option is offered.

usage: completion_test.py ZUNT_CLI COMPLETION_FILE
"""
import os
import re
import subprocess
import sys
import tempfile

CLI, COMPLETION = sys.argv[1:3]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def complete(words, folder="."):
    """COMPREPLY for the line `words`, the last word being completed."""
    script = ". '%s'\nCOMP_WORDS=(%s); COMP_CWORD=%d; _zunt_cli; printf '%%s\\0' \"${COMPREPLY[@]}\"" % (
        COMPLETION, " ".join("'%s'" % w for w in words), len(words) - 1)
    out = subprocess.run(["bash", "-O", "extglob", "-c", script], cwd=folder, stdout=subprocess.PIPE, timeout=30).stdout
    return [w for w in out.decode().split("\0") if w]


def help_text(*args):
    return subprocess.run([CLI, *args], stdout=subprocess.PIPE, timeout=30).stdout.decode()


verbs = re.findall(r"^  ([a-z][a-z-]*) ", help_text("--help"), re.M)
check(complete(["zunt-cli", ""]) == verbs + ["--help", "--version"], f"verbs {complete(['zunt-cli', ''])} vs {verbs}")
for verb in verbs:
    usage = help_text(verb, "--help").splitlines()[0]
    bracket = re.search(r"\[([^\]]*)\]", usage)
    options = [w for w in (bracket.group(1).split() if bracket else []) if w.startswith("--")]
    offered = complete(["zunt-cli", verb, "--"])
    check(offered == options + ["--", "--help"], f"{verb}: options {offered} vs {options}")

with tempfile.TemporaryDirectory() as tmp:
    for name in ("my clip.mpg", "notes.txt", "DVD.VOB", "-dash.m2v"):
        open(os.path.join(tmp, name), "w").close()
    os.mkdir(os.path.join(tmp, "a folder"))
    got = complete(["zunt-cli", "info", ""], tmp)
    check(sorted(got[:3]) == ["-dash.m2v", "DVD.VOB", "my clip.mpg"] and got[3:] == ["a folder", "notes.txt"],
          f"names: {got}")
    check(complete(["zunt-cli", "list", "my"], tmp) == ["my clip.mpg"], "a name with a blank")
    check(complete(["zunt-cli", "info", "--", "-"], tmp) == ["-dash.m2v"], "after --: names only")
    check(complete(["zunt-cli", "frames", "f.mpg", "1", "2", ""], tmp) == ["a folder"], "frames: a folder last")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
