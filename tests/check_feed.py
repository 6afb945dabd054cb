#!/usr/bin/env python3
"""Builds sites whose entries and settings hold every kind of text a writer may type (markup,
"&" and references, CDATA and comment markers, control characters, format characters) with the
real diarygen binary, and reads each feed as its readers do: xmllint must find it well formed,
feedparser must read it without complaint, every title and description must read as the writer
typed it, and every date must name the moment the entry was written, in several time zones.

    check_feed.py DIARYGEN_BINARY

Exits non-zero on any failure.
"""

import datetime
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path
from zoneinfo import ZoneInfo

RSS = "{http://purl.org/rss/1.0/}"
DC = "{http://purl.org/dc/elements/1.1/}"
COMMAND_TIMEOUT = 120

FEED_TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<rdf:RDF xmlns="http://purl.org/rss/1.0/" xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:dc="http://purl.org/dc/elements/1.1/" xml:lang="ja">
<channel rdf:about="<%rss>">
<title><%site_name></title>
<link><%home_addr></link>
<description>日記</description>
<items>
<rdf:Seq>
<%rdf_li>
</rdf:Seq>
</items>
</channel>
<%rdf_item>
</rdf:RDF>
"""

CONFIG = """<config>
\t<in>src</in>
\t<out>out</out>
\t<index>auto</index>
\t<home_addr>http://diary.example.org/</home_addr>
\t<site_name>{site_name}</site_name>
\t<author>Aoi</author>
\t<rss>index.rdf</rss>
\t<newli_size>10</newli_size>
{formats}\t<category></category>
</config>"""

# (file name, local time, title as typed, first paragraph line, title read, description read)
ENTRIES = [
    ("ken.txt", (2021, 7, 4, 9, 30, 0), "Ken & I", "Ken & I went to the park at 5 < 6.",
     "Ken & I", "Ken & I went to the park at 5 < 6."),
    ("bold.txt", (2021, 1, 15, 23, 5, 9), "<b>Bold</b> & more",
     '<b>太字</b>とリンク <a href="http://example.com/?a=1&amp;b=2">example</a> & 1 < 2 > 0',
     "<b>Bold</b> & more", "太字とリンク example & 1 < 2 > 0"),
    ("refs.txt", (2021, 3, 14, 12, 30, 0), "caf&eacute; &amp; &#x263A; &#38; &bogus; &AMP;",
     "a&nbsp;b &lt;tag&gt; &#0; AT&T", "café & ☺ & &bogus; &",
     "a\u00a0b <tag> &#0; AT&T"),
    ("cdata.txt", (2021, 11, 7, 12, 30, 0), "<![CDATA[ x ]]> ]]> <!-- not a comment -->",
     "<!-- a comment --> after <?pi?>", "<![CDATA[ x ]]> ]]> <!-- not a comment -->",
     " after "),
    ("controls.txt", (2021, 6, 1, 12, 0, 0), "bell\x07here\x1b[0m tab\tok",
     "form\x0cfeed \ufffe end", "bell\ufffdhere\ufffd[0m tab\tok", "form\ufffdfeed \ufffd end"),
    ("quotes.txt", (2021, 12, 31, 23, 59, 59), "He said \"hi\" & 'bye'",
     "<%title> and <%rdf_item> typed", "He said \"hi\" & 'bye'", "<%title> and <%rdf_item> typed"),
]

# Read only with values as written: as formats, "$" and backslash sequences are interpreted.
AS_WRITTEN_ENTRY = ("formats.txt", (2021, 8, 1, 8, 0, 0), "$& costs $5 \\x3c C:\\temp",
                    "$$ \\& $' \\U<b>", "$& costs $5 \\x3c C:\\temp", "$$ \\& $' \\U")

ZONES = ["JST-9", "Asia/Tokyo", "America/New_York", "Europe/London", "UTC", "Australia/Lord_Howe"]


def use_system_python():
    """Debian's python3-feedparser lives in the system interpreter."""
    system = "/usr/bin/python3"
    if importlib.util.find_spec("feedparser") is None and os.path.exists(system):
        if os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)


class Checks:
    def __init__(self):
        self.failures = []
        self.count = 0

    def equal(self, got, want, what):
        self.count += 1
        if got != want:
            self.failures.append(f"{what}: got {got!r}, want {want!r}")

    def expect(self, condition, what):
        self.count += 1
        if not condition:
            self.failures.append(what)


def write_site(folder, entries, site_name, formats_off):
    for sub in ("src", "out/category", "out/month"):
        (folder / sub).mkdir(parents=True)
    formats = "\t<formats>off</formats>\n" if formats_off else ""
    # UTF-8 files: each holds a Japanese character, so diarygen reads it as UTF-8.
    (folder / "config.txt").write_text(CONFIG.format(site_name=site_name, formats=formats),
                                       encoding="utf-8")
    (folder / "rss.rdf").write_text(FEED_TEMPLATE, encoding="utf-8")
    (folder / "entry.html").write_text("<!-- 日記 --><%title><%entry_body>\n", encoding="utf-8")
    (folder / "archive.html").write_text("<!-- 日記 --><%title><%entry>\n", encoding="utf-8")
    (folder / "header.html").write_text("<!-- 日記 --><%entry_name>\n", encoding="utf-8")
    for name, fields, title, line, _, _ in entries:
        time_text = "%04d.%02d.%02d.%02d.%02d.%02d" % fields
        text = (f"%entry_name\n名前 {name}\n%entry_time\n{time_text}\n%title\n{title}\n"
                f"%p\n{line}\nsecond line\n%p\n")
        (folder / "src" / name).write_bytes(text.encode("utf-8"))


def run_diarygen(binary, folder, zone):
    result = subprocess.run([binary], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                            env=dict(os.environ, TZ=zone, LC_ALL="C.UTF-8"),
                            timeout=COMMAND_TIMEOUT)
    output = (result.stdout + result.stderr).decode("utf-8", "replace")
    if result.returncode != 0:
        raise SystemExit(f"diarygen failed with status {result.returncode} in {zone}:\n{output}")


def tz_of(zone):
    """The zone a TZ value names, for the moments the dates must name."""
    if zone == "JST-9":
        return datetime.timezone(datetime.timedelta(hours=9))
    return ZoneInfo(zone)


def check_feed(checks, feed_path, entries, site_name_read, zone, label):
    import feedparser

    lint = subprocess.run(["xmllint", "--noout", str(feed_path)], capture_output=True, text=True,
                          timeout=COMMAND_TIMEOUT)
    checks.expect(lint.returncode == 0 and not lint.stderr,
                  f"{label}: xmllint: {lint.stderr.strip()}")
    try:
        root = ElementTree.parse(feed_path).getroot()
    except ElementTree.ParseError as error:
        checks.expect(False, f"{label}: not XML, its items unchecked: {error}")
        return
    channel = root.find(f"{RSS}channel")
    checks.equal(channel.findtext(f"{RSS}title"), site_name_read, f"{label}: channel title")
    items = root.findall(f"{RSS}item")
    # Newest first, as the feed lists them.
    expected = sorted(entries, key=lambda e: e[1], reverse=True)
    checks.equal(len(items), len(expected), f"{label}: number of items")
    parsed = feedparser.parse(feed_path.read_bytes())
    checks.expect(not parsed.bozo, f"{label}: feedparser: {parsed.get('bozo_exception')}")
    checks.equal(parsed.version, "rss10", f"{label}: feedparser: version")
    checks.equal(len(parsed.entries), len(expected), f"{label}: feedparser: number of items")
    for item, read, (name, fields, _, _, title, description) in zip(items, parsed.entries,
                                                                    expected):
        what = f"{label}: {name}"
        checks.equal(item.findtext(f"{RSS}title"), title, f"{what}: title")
        checks.equal(item.findtext(f"{RSS}description"), description, f"{what}: description")
        link = "http://diary.example.org/" + name.replace(".txt", ".html")
        checks.equal(item.findtext(f"{RSS}link"), link, f"{what}: link")
        checks.equal(read.get("link"), link, f"{what}: feedparser: link")
        moment = datetime.datetime(*fields, tzinfo=tz_of(zone))
        date = item.findtext(f"{DC}date")
        checks.expect(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", date or ""),
                      f"{what}: date form {date!r}")
        checks.equal(datetime.datetime.fromisoformat(date), moment, f"{what}: date's moment")
        checks.equal(date[:19], "%04d-%02d-%02dT%02d:%02d:%02d" % fields,
                     f"{what}: date's local time")
        checks.equal(datetime.datetime(*read.updated_parsed[:6], tzinfo=datetime.timezone.utc),
                     moment, f"{what}: feedparser: date's moment")
        # feedparser takes these texts for HTML and cleans them; a plain one it gives as read.
        if not re.search(r"[<&]", title):
            checks.equal(read.get("title"), title, f"{what}: feedparser: title")


def main(argv):
    use_system_python()
    if len(argv) != 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(argv[1])
    checks = Checks()
    builds = [
        # config.txt takes a bracket or a backslash after a backslash.
        ("formats", ENTRIES, "Ken &amp; Aoi & \\<友\\> 日記", "Ken & Aoi & <友> 日記", False),
        ("as written", ENTRIES + [AS_WRITTEN_ENTRY], "$& & $5 日記", "$& & $5 日記", True),
    ]
    with tempfile.TemporaryDirectory(prefix="diarygen-feed-") as work:
        for label, entries, site_name, site_name_read, formats_off in builds:
            for zone in ZONES:
                folder = Path(work) / f"{label.replace(' ', '-')}-{zone.replace('/', '-')}"
                write_site(folder, entries, site_name, formats_off)
                run_diarygen(binary, folder, zone)
                check_feed(checks, folder / "out" / "index.rdf", entries, site_name_read, zone,
                           f"{label}, {zone}")
    for failure in checks.failures:
        print("FAIL", failure)
    print(f"{len(ZONES) * len(builds)} feeds, {checks.count} checks: "
          f"{checks.count - len(checks.failures)} passed, {len(checks.failures)} failed")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
