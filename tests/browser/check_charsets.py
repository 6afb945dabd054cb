#!/usr/bin/env python3
"""Builds one small site for each way a template of ASCII alone may declare its charset, serves
it on 127.0.0.1 and checks in headless Chromium that the entry's page shows the entry's text as
written: diarygen must write the page in the encoding the browser reads the declaration as.

    check_charsets.py DIARYGEN_BINARY

Chromium is taken from $CHROMIUM or found on PATH. Exits non-zero on any failure.
"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_site  # noqa: E402
import devtools  # noqa: E402

# The head of each template, and the charset Chromium must read its pages in.
DECLARATIONS = [
    ('<meta charset="utf-8">', "UTF-8"),
    ("<meta charset='utf-8'>", "UTF-8"),
    ('<meta charset = "UTF-8">', "UTF-8"),
    ("<META CHARSET=utf8>", "UTF-8"),
    ('<meta http-equiv="Content-Type" content="text/html; charset=utf-8">', "UTF-8"),
    ("<meta content='text/html;charset=UTF-8' http-equiv=content-type>", "UTF-8"),
    ('<meta name="viewport" content="width=device-width"><meta charset=utf-8>', "UTF-8"),
    ('<meta charset="Shift_JIS">', "Shift_JIS"),
    ('<meta charset="windows-31j">', "Shift_JIS"),
    ('<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">', "Shift_JIS"),
    ('<!-- <meta charset="utf-8"> --><meta charset="Shift_JIS">', "Shift_JIS"),
    ('<meta charset="Shift_JIS"><title>charset=utf-8</title>', "Shift_JIS"),
]

# The entry's text: Japanese, and what code page 932 writes one way only.
TEXT = "日記の記録 ¥1,000 〜 ‾ — − ‖ ¢ £ ¬ ～ ―"

CONFIG = """<config>
\t<in>src</in>
\t<out>out</out>
\t<index>auto</index>
\t<home_addr>{home}</home_addr>
\t<site_name>Site</site_name>
\t<author>Me</author>
\t<rss>index.rdf</rss>
\t<newli_size>3</newli_size>
\t<category></category>
</config>
"""


def build(binary, folder, head, home):
    for sub in ("src", "out/category", "out/month"):
        (folder / sub).mkdir(parents=True)
    (folder / "config.txt").write_text(CONFIG.format(home=home), encoding="ascii")
    (folder / "entry.html").write_text(
        f"<!DOCTYPE html><html><head>{head}</head><body><p id=text><%entry_body></p></body></html>\n",
        encoding="ascii")
    (folder / "archive.html").write_text(f"<html><head>{head}</head><%entry></html>\n",
                                         encoding="ascii")
    (folder / "header.html").write_text("", encoding="ascii")
    (folder / "rss.rdf").write_text("<rdf><%rdf_li></rdf>\n", encoding="ascii")
    (folder / "src" / "a.txt").write_text(
        f"%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%\n{TEXT}\n%\n", encoding="utf-8")
    result = subprocess.run([binary], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                            env=dict(os.environ, TZ="JST-9"), timeout=check_site.COMMAND_TIMEOUT)
    if result.returncode != 0:
        raise SystemExit(f"diarygen failed with status {result.returncode}: {result.stdout!r}")


def main(argv):
    check_site.use_system_python()
    if len(argv) != 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(argv[1])
    checks = check_site.Checks()
    with tempfile.TemporaryDirectory(prefix="diarygen-charsets-") as scratch:
        with devtools.Browser(scratch) as browser:
            for number, (head, charset) in enumerate(DECLARATIONS):
                folder = Path(scratch, f"site{number}")
                with check_site.Server(folder / "out") as server:
                    home = f"http://127.0.0.1:{server.port}/"
                    build(binary, folder, head, home)
                    browser.load(home + "a.html")
                    checks.equal(browser.evaluate("document.characterSet"), charset,
                                 f"{head}: charset Chromium read the page in")
                    checks.equal(browser.evaluate("document.getElementById('text').textContent"),
                                 TEXT + "\n", f"{head}: text shown")
    verdict = "ok" if not checks.failures else f"{len(checks.failures)} FAILED"
    print(f"charset check: {len(DECLARATIONS)} declarations in chromium, {checks.count} checks:"
          f" {verdict}")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
