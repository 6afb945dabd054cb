#!/usr/bin/env python3
"""Takes docs/screenshot.png: the example site's index page in headless Chromium, built and
served the way check_site.py does it.

    screenshot.py DIARYGEN_BINARY [PNG]

The page is Japanese; without a Japanese font its text comes out as empty boxes, so a missing
one is an error (Debian: fonts-ipafont-gothic).
"""

import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_site  # noqa: E402

WIDTH, HEIGHT = 1200, 900
DEFAULT_PNG = Path(__file__).resolve().parents[2] / "docs" / "screenshot.png"


def has_japanese_font():
    try:
        listed = subprocess.run(["fc-list", ":lang=ja", "family"], capture_output=True, text=True,
                                timeout=60)
    except FileNotFoundError:
        return False
    return listed.returncode == 0 and listed.stdout.strip() != ""


def main(argv):
    if len(argv) not in (2, 3):
        raise SystemExit(f"usage: {argv[0]} DIARYGEN_BINARY [PNG]")
    if not has_japanese_font():
        raise SystemExit("no Japanese font: install Debian's fonts-ipafont-gothic")
    binary = str(Path(argv[1]).resolve())
    png = Path(argv[2] if len(argv) == 3 else DEFAULT_PNG).resolve()
    with tempfile.TemporaryDirectory(prefix="diarygen-screenshot-") as scratch:
        out = Path(scratch) / "site" / "out"
        with check_site.Server(out) as server:
            site = check_site.build_site(binary, scratch, server)
            check_site.Chromium(scratch).screenshot(site.url("index.html"), png, WIDTH, HEIGHT)
    print(f"wrote {png}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
