"""zunt-cli's progress line: on a terminal once a load has taken a second,
never when standard error is not a terminal.

progress_line_test.py ZUNT_CLI FIXTURES
The load is made long by a fixture followed by 64 GB of holes (a sparse
file); the program is ended as soon as the line has been seen.
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

cli, fixtures = sys.argv[1], sys.argv[2]
tmp = tempfile.mkdtemp()
big = os.path.join(tmp, "big.m1v")
shutil.copy(os.path.join(fixtures, "m1_closed.m1v"), big)
os.truncate(big, 64 << 30)
line = re.compile(rb"\rLoading video \.\.\. (\d+) %")
failed = []

try:
    for verb in ("info", "list"):
        start = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(cli, [cli, verb, big])
        out, seen = b"", None
        while time.monotonic() - start < 60 and not seen:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
            seen = line.search(out)
        after = time.monotonic() - start
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
        if not seen:
            failed.append(f"{verb}: no progress line on the terminal: {out!r}")
        elif after < 1.0:
            failed.append(f"{verb}: progress line after {after:.2f} s, before a second had passed")
        elif not 0 <= int(seen.group(1)) <= 100:
            failed.append(f"{verb}: percentage {seen.group(1)!r}")

    # Standard error into a pipe: no line, however long the load takes.
    p = subprocess.Popen([cli, "info", big], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(2.5)
    p.kill()
    _, err = p.communicate()
    if b"%" in err:
        failed.append(f"progress line into a pipe: {err!r}")
finally:
    shutil.rmtree(tmp)

for f in failed:
    print("FAIL:", f)
sys.exit(1 if failed else 0)
