#!/usr/bin/env python3
"""How long diarygen serve takes from an entry file saved to its rebuilt page being served:
the settle time, the rebuild and the page sent, as a browser's reload after the event would
see it.

    serve_latency.py DIARYGEN_BINARY [N]   on a copy of the example site, or on a synthetic
                                           site of N entries (bench/make_site.py)

Saves the newest entry five times with a new last paragraph each time and polls its page every 2 ms; prints
the median and the largest time. Targets: under 0.3 s for the example, under 1.5 s at 10,000
entries.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
SAVES = 5


def make_site(folder, count):
    site = Path(folder, "site")
    if count is None:
        shutil.copytree(ROOT / "example", site)
    else:
        subprocess.run([sys.executable, str(ROOT / "bench/make_site.py"), str(count), str(site)],
                       check=True, stdout=subprocess.DEVNULL)
    return site


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) == 3 else None
    with tempfile.TemporaryDirectory(prefix="diarygen-serve-bench-") as folder:
        site = make_site(folder, count)
        server = subprocess.Popen([binary, "serve", "--port", "0", "-q"], cwd=site,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  env=dict(os.environ, TZ="JST-9"))
        try:
            address = None
            for raw in server.stdout:
                match = re.search(rb"at (http://\S+)", raw)
                if match:
                    address = match.group(1).decode()
                    break
            if not address:
                raise SystemExit("diarygen serve printed no address")
            threading.Thread(target=server.stdout.read, daemon=True).start()
            entry = sorted(Path(site, "src").rglob("*.txt"))[-1]
            page = address + entry.relative_to(site / "src").with_suffix(".html").as_posix()
            original = entry.read_bytes()
            times = []
            for save in range(SAVES):
                marker = f"Saved paragraph {save} {time.time_ns()}".encode()
                text = original.rstrip(b"\r\n") + b"\r\n%p\r\n" + marker + b"\r\n%p\r\n"
                start = time.monotonic()
                entry.write_bytes(text)
                while marker not in urllib.request.urlopen(page, timeout=30).read():
                    if time.monotonic() - start > 30:
                        raise SystemExit("the page never showed the saved title")
                    time.sleep(0.002)
                times.append(time.monotonic() - start)
                time.sleep(0.3)  # every save settles and builds apart
        finally:
            server.terminate()
            server.wait(30)
    what = "the example site" if count is None else f"{count} entries"
    print(f"serve: entry saved to rebuilt page served, {what}: median "
          f"{statistics.median(times):.3f} s, largest {max(times):.3f} s over {SAVES} saves")


if __name__ == "__main__":
    main()
