#!/usr/bin/env python3
"""Takes a screenshot of a site's index page in headless Chromium, the site built and served
the way check_site.py does it: by default the example's, as docs/screenshot.png.

    screenshot.py [--site DIR] [--dark] [--phone] DIARYGEN_BINARY [PNG]

--dark shows the dark colour scheme, --phone a phone's screen of 390 × 844 CSS pixels instead
of a window of 1200 × 900. The page is Japanese; without a Japanese font its text comes out
as empty boxes, so a missing one is an error (Debian: fonts-ipafont-gothic).
"""

import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_site  # noqa: E402
import devtools  # noqa: E402

WINDOW = (1200, 900)
PHONE = (check_site.PHONE_WIDTH, check_site.PHONE_HEIGHT)
DEFAULT_PNG = Path(__file__).resolve().parents[2] / "docs" / "screenshot.png"


def has_japanese_font():
    try:
        listed = subprocess.run(["fc-list", ":lang=ja", "family"], capture_output=True, text=True,
                                timeout=60)
    except FileNotFoundError:
        return False
    return listed.returncode == 0 and listed.stdout.strip() != ""


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog=Path(argv[0]).name, description=__doc__.split("\n\n")[0])
    parser.add_argument("binary", metavar="DIARYGEN_BINARY")
    parser.add_argument("png", metavar="PNG", nargs="?", type=Path, default=DEFAULT_PNG)
    parser.add_argument("--site", type=Path, default=check_site.EXAMPLE,
                        help="the site folder to copy and build (default: the example)")
    parser.add_argument("--dark", action="store_true", help="the dark colour scheme")
    parser.add_argument("--phone", action="store_true",
                        help=f"a phone's screen of {PHONE[0]} × {PHONE[1]} CSS pixels")
    return parser.parse_args(argv[1:])


def main(argv):
    check_site.use_system_python()
    arguments = parse_arguments(argv)
    if not has_japanese_font():
        raise SystemExit("no Japanese font: install Debian's fonts-ipafont-gothic")
    binary = str(Path(arguments.binary).resolve())
    png = arguments.png.resolve()
    width, height = PHONE if arguments.phone else WINDOW
    with tempfile.TemporaryDirectory(prefix="diarygen-screenshot-") as scratch:
        out = Path(scratch) / "site" / "out"
        with check_site.Server(out) as server, devtools.Browser(scratch) as browser:
            site = check_site.build_site(binary, arguments.site, None, scratch, server)
            browser.emulate(width, height, "dark" if arguments.dark else "light",
                            mobile=arguments.phone)
            browser.load(site.url("index.html"))
            browser.screenshot(png)
    print(f"wrote {png}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
