#!/usr/bin/env python3
"""Builds a copy of a site folder (the bundled example unless --site names another, or with
--init the new site that diarygen init makes) with diarygen, serves it on 127.0.0.1 and checks
it where its readers meet it: four pages as headless Chromium sees them, every link below
home_addr, the feed as xmllint and feedparser read it, and every page at a phone's width of 390
CSS pixels in the light and the dark colour scheme (no part wider than the screen, nothing loaded
from outside the site, every text at a contrast of 4.5:1 or more to its background).

    check_site.py [--site DIR | --init] [--entries DIR] [--tricky-names] [--min-entries N]
                  [--keyboard] DIARYGEN_BINARY

The checks find the parts of a page by their classes, which every site checked here keeps:
site-name, archive-title, entry-header (holding entry-name, entry-time and the list
entry-categories), entry-body, and the lists categories, months and newest.

Chromium is taken from $CHROMIUM or found on PATH. Exits non-zero on any failure.
"""

import argparse
import calendar
import datetime
import functools
import http.server
import importlib.util
import itertools
import os
import posixpath
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree
from html.parser import HTMLParser
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import devtools  # noqa: E402

EXAMPLE = Path(__file__).resolve().parents[2] / "example"
UNCATEGORISED = "未分類"
RDF = "{http://www.w3.org/1999/02/22-rdf-syntax-ns#}"
RSS = "{http://purl.org/rss/1.0/}"
COMMAND_TIMEOUT = 120
# A phone's screen, in CSS pixels.
PHONE_WIDTH, PHONE_HEIGHT = 390, 844
SCHEMES = ("light", "dark")
TEXT_CONTRAST, FOCUS_CONTRAST = 4.5, 3.0
# Entry file names whose links must still reach their pages: characters that cannot stand in a
# URL path as they are, and characters code page 932 writes as the bytes of another one.
TRICKY_NAMES = ["memo #2", "why?", "100% sure", 'say "hi" <b>', "Q&A", "tab\there",
                "旅〜京都", "旅～京都", "¥100 ‾ — − ‖ ¢ £ ¬"]


def use_system_python():
    """Debian's python3-feedparser and python3-websocket live in the system interpreter; a
    python3 of another installation earlier on PATH cannot import them, so hand over to
    /usr/bin/python3."""
    system = "/usr/bin/python3"
    missing = any(importlib.util.find_spec(m) is None for m in ("feedparser", "websocket"))
    if missing and os.path.exists(system):
        if os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)


# --- site files ------------------------------------------------------------------------------


def encoding_of(data):
    """The encoding diarygen reads a text file in: UTF-8 after a byte-order mark, or when
    the bytes are valid UTF-8 with a character of three or four bytes; else code page 932."""
    if data.startswith(b"\xef\xbb\xbf"):
        return "utf-8-sig"
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return "cp932"
    return "utf-8" if any(ord(c) >= 0x800 for c in text) else "cp932"


def read_text(path):
    data = Path(path).read_bytes()
    return data.decode(encoding_of(data)).replace("\r\n", "\n")


def page_encoding(template):
    """The encoding of the pages made from a template: the template's own, and UTF-8 for a
    template of ASCII alone that declares it."""
    data = Path(template).read_bytes()
    encoding = encoding_of(data)
    if encoding == "cp932" and data.isascii() and b"charset=utf-8" in data.lower().replace(
            b'"', b""):
        return "utf-8"
    return "utf-8" if encoding == "utf-8-sig" else encoding


def url_path(address):
    """An address as diarygen writes it in a link: each character that cannot stand in a URL
    path as it is (space " # % & < > ? and control characters) as %XX of its UTF-8 bytes, and
    a byte of a file name that is not UTF-8 as that byte."""
    def escaped(c):
        if 0xDC80 <= ord(c) <= 0xDCFF:
            return f"%{ord(c) - 0xDC00:02X}"
        if c in ' "#%&<>?' or ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F:
            return "".join(f"%{b:02X}" for b in c.encode())
        return c
    return "".join(escaped(c) for c in address)


def ascii_url(url):
    """url with what is not ASCII percent-encoded in UTF-8, as a browser sends it."""
    return urllib.parse.quote(url, safe="".join(map(chr, range(0x21, 0x7F))))


def address_of(site, url):
    """The file below the output folder a URL below home_addr names, as a server finds it."""
    address = urllib.parse.unquote(urllib.parse.urlsplit(url[len(site.home):]).path,
                                   errors="surrogateescape")
    if address == "" or address.endswith("/"):
        address += "index.html"
    return posixpath.normpath(address)


def copy_site(source, site):
    """The site without pages left from an earlier run, so only this run's pages exist."""
    out = Path(source, "out")

    def generated(folder, names):
        if out not in (Path(folder), *Path(folder).parents):
            return []
        return [n for n in names if n.endswith((".html", ".rdf"))]

    shutil.copytree(source, site, ignore=generated)


def set_home_addr(site, home):
    config = Path(site, "config.txt")
    data = config.read_bytes()
    encoding = encoding_of(data)
    text, count = re.subn(r"<home_addr>.*?</home_addr>", f"<home_addr>{home}</home_addr>",
                          data.decode(encoding))
    if count != 1:
        raise SystemExit("config.txt has no single home_addr setting")
    config.write_bytes(text.encode(encoding))


def setting(config_text, name):
    match = re.search(rf"<{name}>(.*?)</{name}>", config_text, re.S)
    if not match:
        raise SystemExit(f"config.txt has no {name} setting")
    return match.group(1)


def run_diarygen(binary, site):
    # A fixed zone, so that entry times mean the same on every host and no time falls into a
    # daylight-saving gap.
    env = dict(os.environ, TZ="JST-9")
    result = subprocess.run([binary], cwd=site, stdin=subprocess.DEVNULL, capture_output=True,
                            env=env, timeout=COMMAND_TIMEOUT)
    output = result.stdout.decode("cp932", "replace") + result.stderr.decode("cp932", "replace")
    if result.returncode != 0 or "done" not in output.split():
        raise SystemExit(f"diarygen failed with status {result.returncode}:\n{output}")


class SourceEntry:
    """What the checks expect of one entry, read from its source file."""

    def __init__(self, relative, lines):
        self.path = relative.with_suffix(".html").as_posix()
        self.name = self.title = self.time_text = ""
        self.categories = []
        self.lines = []  # paragraph lines, shown on the entry's page
        values = {"%entry_name": "name", "%title": "title", "%entry_time": "time_text"}
        it = iter(lines)
        for line in it:
            if line in values:
                setattr(self, values[line], next(it))
            elif line == "%entry_category":
                category = next(it)
                if category not in self.categories:
                    self.categories.append(category)
            elif line == "%p":
                paragraph = itertools.takewhile(lambda text: text != "%p", it)
                self.lines += [text for text in paragraph if text]
            elif line == "%":
                list(itertools.takewhile(lambda text: text != "%", it))
            elif line == "%rss":
                next(it)
        if len(self.time_text) < 19:
            raise SystemExit(f"entry {relative} needs a full %entry_time")
        fields = [int(self.time_text[i:i + n]) for i, n in ((0, 4), (5, 2), (8, 2), (11, 2),
                                                             (14, 2), (17, 2))]
        self.fields = tuple(fields)
        self.year, self.month = fields[0], fields[1]

    def display_title(self):
        return self.title or self.name

    def shown_categories(self):
        return self.categories or [UNCATEGORISED]

    def time_shown(self):
        return datetime.datetime(*self.fields).strftime("%a %b %d %H:%M:%S %Y")

    def feed_date(self):
        return "%04d-%02d-%02dT%02d:%02d:%02d+09:00" % self.fields


def read_entries(src):
    entries = [SourceEntry(f.relative_to(src), read_text(f).split("\n"))
               for f in sorted(Path(src).rglob("*")) if f.is_file()]
    return sorted(entries, key=lambda e: e.fields, reverse=True)


class Site:
    """The built copy of the site and what its pages should show."""

    def __init__(self, folder, home):
        self.folder = Path(folder)
        self.home = home
        config = read_text(self.folder / "config.txt")
        self.out = self.folder / setting(config, "out")
        self.site_name = setting(config, "site_name")
        self.rss = setting(config, "rss")
        self.newli_size = int(setting(config, "newli_size"))
        items = re.findall(r"<item>(.*?)</item>", setting(config, "category"), re.S)
        self.category_numbers = {name: number for number, name in enumerate(items)}
        self.entries = read_entries(self.folder / setting(config, "in"))
        self.charsets = {template: page_encoding(self.folder / template)
                         for template in ("entry.html", "archive.html")}

    def url(self, address):
        return self.home + url_path(address)

    def category_url(self, name):
        return self.url(f"category/category{self.category_numbers[name]}.html")

    def month_url(self, year, month):
        return self.url(f"month/{year}.{month}.html")

    def in_category(self, name):
        if name == UNCATEGORISED:
            return [e for e in self.entries if not e.categories]
        return [e for e in self.entries if name in e.categories]

    def category_list(self):
        names = {c for e in self.entries for c in e.shown_categories()}
        return [(f"{n} ({len(self.in_category(n))})", self.category_url(n)) for n in sorted(names)]

    def month_list(self):
        months = itertools.groupby(self.entries, key=lambda e: (e.year, e.month))
        return [(f"{y}年{m}月 ({len(list(group))})", self.month_url(y, m))
                for (y, m), group in months]

    def new_list(self):
        return [(f"{e.name} ({e.month:02d}/{e.fields[2]:02d})", self.url(e.path))
                for e in self.entries[:self.newli_size]]


# --- server and browser ----------------------------------------------------------------------


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """Serves a folder on 127.0.0.1 at a port the system picks, in a thread."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=str(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


# --- DOM -------------------------------------------------------------------------------------


class Node:
    def __init__(self, tag, attrs):
        self.tag, self.attrs, self.children = tag, dict(attrs), []

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def classes(self):
        return (self.attrs.get("class") or "").split()

    def find_all(self, tag=None, cls=None):
        for child in self.children:
            if isinstance(child, Node):
                if (tag is None or child.tag == tag) and (cls is None or cls in child.classes()):
                    yield child
                yield from child.find_all(tag, cls)

    def find(self, tag=None, cls=None):
        return next(self.find_all(tag, cls), None)


class TreeBuilder(HTMLParser):
    """A tree of an already well-formed DOM, as Chromium serialises it."""

    VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
            "track", "wbr"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#document", {})
        self.stack = [self.root]

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs)
        self.stack[-1].children.append(node)
        if tag not in self.VOID:
            self.stack.append(node)

    def handle_endtag(self, tag):
        for depth in range(len(self.stack) - 1, 0, -1):
            if self.stack[depth].tag == tag:
                del self.stack[depth:]
                return

    def handle_data(self, data):
        self.stack[-1].children.append(data)


def parse_dom(html):
    builder = TreeBuilder()
    builder.feed(html)
    builder.close()
    return builder.root


class Page:
    """A page as Chromium shows it: its tree and the character set it was decoded with."""

    def __init__(self, browser, url):
        browser.load(url)
        self.dom = parse_dom(browser.evaluate("document.documentElement.outerHTML"))
        self.charset = browser.evaluate("document.characterSet")


# --- checks ----------------------------------------------------------------------------------


class Checks:
    def __init__(self):
        self.failures = []
        self.count = 0

    def expect(self, condition, message):
        self.count += 1
        if not condition:
            self.failures.append(message)
            print("FAIL", message)
        return condition

    def equal(self, actual, expected, what):
        return self.expect(actual == expected, f"{what}: got {actual!r}, expected {expected!r}")


def list_items(dom, list_class):
    ul = dom.find("ul", list_class)
    if ul is None:
        return None
    return [(li.text(), (li.find("a") or Node("a", {})).attrs.get("href"))
            for li in ul.find_all("li")]


# The name a page declares for the encoding it is written in, and the name Chromium then
# reports for it.
DECLARED_CHARSET = {"utf-8": "utf-8", "cp932": "shift_jis"}
DECODED_CHARSET = {"utf-8": "UTF-8", "cp932": "Shift_JIS"}


def check_common(checks, site, shown, page, title, template):
    # Declared, so that no browser has to guess the code page.
    dom, encoding = shown.dom, site.charsets[template]
    charsets = [m.attrs["charset"].lower() for m in dom.find_all("meta") if "charset" in m.attrs]
    checks.equal(charsets, [DECLARED_CHARSET[encoding]], f"{page}: declared charset")
    checks.equal(shown.charset, DECODED_CHARSET[encoding], f"{page}: charset Chromium read it in")
    name = dom.find(cls="site-name")
    checks.expect(name is not None and name.text() == site.site_name,
                  f"{page}: site name {name and name.text()!r} is not {site.site_name!r}"
                  " (Japanese text decoded with the wrong charset?)")
    checks.equal(dom.find("title") and dom.find("title").text(), title, f"{page}: title")
    checks.equal(list_items(dom, "categories"), site.category_list(), f"{page}: category list")
    checks.equal(list_items(dom, "months"), site.month_list(), f"{page}: month list")
    checks.equal(list_items(dom, "newest"), site.new_list(), f"{page}: newest-entries list")


def headers(dom):
    """Name, link and time of every entry header block of a page."""
    found = []
    for block in dom.find_all(cls="entry-header"):
        name, shown = block.find(cls="entry-name"), block.find(cls="entry-time")
        link = name and name.find("a")
        found.append((name and name.text(), link and link.attrs.get("href"),
                      shown and shown.text().strip()))
    return found


def expected_header(site, e):
    return (e.name, site.url(e.path), e.time_shown())


def check_pager_item(checks, site, dom, page, kind, neighbour):
    item = dom.find("li", kind)
    if neighbour is None:
        checks.expect(item is None, f"{page}: has a {kind} link but no {kind} entry")
        return
    if not checks.expect(item is not None, f"{page}: {kind} link missing"):
        return
    target = site.url(neighbour.path)
    hrefs = {a.attrs.get("href") for a in item.find_all("a")}
    checks.equal(hrefs, {target}, f"{page}: {kind} link targets")
    checks.equal(item.text(), f"{kind.capitalize()}: {neighbour.name}", f"{page}: {kind} link text")


def check_entry_page(checks, site, shown, page, position, title):
    e = site.entries[position]
    dom = shown.dom
    check_common(checks, site, shown, page, title, "entry.html")
    checks.equal(headers(dom), [expected_header(site, e)], f"{page}: entry header")
    categories = dom.find("ul", "entry-categories")
    checks.equal(list_items(dom, "entry-categories") if categories else None,
                 [(c, site.category_url(c)) for c in e.shown_categories()],
                 f"{page}: categories of the entry")
    body = dom.find(cls="entry-body")
    body_text = body.text() if body else ""
    for line in e.lines:
        checks.expect(line in body_text, f"{page}: entry text {line!r} missing")
    newer = site.entries[position - 1] if position > 0 else None
    older = site.entries[position + 1] if position + 1 < len(site.entries) else None
    check_pager_item(checks, site, dom, page, "newer", newer)
    check_pager_item(checks, site, dom, page, "older", older)


def check_archive_page(checks, site, shown, page, title, entries):
    dom = shown.dom
    check_common(checks, site, shown, page, title, "archive.html")
    heading = dom.find(cls="archive-title")
    checks.equal(heading and heading.text(), title, f"{page}: heading")
    checks.equal(headers(dom), [expected_header(site, e) for e in entries], f"{page}: entries")
    checks.expect(dom.find("li", "newer") is None and dom.find("li", "older") is None,
                  f"{page}: archive pages have no newer/older links")


def check_pages(checks, site, browser, min_entries):
    """The index page, the middle entry's page, its category's and its month's page."""
    if not checks.expect(len(site.entries) >= min_entries,
                         f"the site needs at least {min_entries} entries"):
        return []
    middle = len(site.entries) // 2
    e = site.entries[middle]
    category = e.shown_categories()[0]
    in_month = [x for x in site.entries if (x.year, x.month) == (e.year, e.month)]

    def load(address):
        return Page(browser, site.url(address))

    check_entry_page(checks, site, load("index.html"), "index.html", 0, site.site_name)
    check_entry_page(checks, site, load(e.path), e.path, middle, e.display_title())
    category_page = site.category_url(category)[len(site.home):]
    check_archive_page(checks, site, load(category_page), category_page,
                       f"カテゴリー {category}", site.in_category(category))
    month_page = site.month_url(e.year, e.month)[len(site.home):]
    check_archive_page(checks, site, load(month_page), month_page,
                       f"{e.year}年{e.month}月\u3000アーカイブ", in_month)
    return ["index.html", e.path, category_page, month_page]


class LinkCollector(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []

    def handle_starttag(self, tag, attrs):
        self.links += [value for name, value in attrs if name in ("href", "src") and value]


def page_links(path):
    collector = LinkCollector()
    collector.feed(read_text(path))
    collector.close()
    return collector.links


def feed_links(checks, path):
    try:
        tree = ElementTree.parse(path)
    except ElementTree.ParseError as error:
        checks.expect(False, f"feed: not XML, its links unchecked: {error}")
        return []
    links = []
    for element in tree.iter():
        links += [v for v in (element.get(RDF + "resource"), element.get(RDF + "about")) if v]
        if element.tag == RSS + "link" and element.text:
            links.append(element.text.strip())
    return links


def check_links(checks, site):
    """Every link below home_addr must name a generated file, and the server must serve it."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    served = {}
    files = sorted(p for p in site.out.rglob("*.html"))
    sources = [(p, page_links(p)) for p in files] + [(site.out / site.rss,
                                                      feed_links(checks, site.out / site.rss))]
    checked = 0
    for path, links in sources:
        page = path.relative_to(site.out).as_posix()
        base = site.url(page)
        local = [urllib.parse.urljoin(base, link) for link in links]
        local = [url for url in local if url.startswith(site.home)]
        checks.expect(local, f"{page}: no link below {site.home}")
        for url in local:
            checked += 1
            check_link(checks, site, opener, served, page, ascii_url(url))
    return len(sources), checked


def check_link(checks, site, opener, served, page, url):
    """A link below home_addr names a generated file, which the server serves."""
    address = address_of(site, url)
    inside = not address.startswith(("..", "/"))
    if not checks.expect(inside and (site.out / address).is_file(), f"{page}: broken link {url}"):
        return
    if url not in served:
        try:
            with opener.open(url, timeout=30) as response:
                served[url] = response.status
        except OSError as error:
            served[url] = error
    checks.expect(served[url] == 200, f"{page}: {url} not served: {served[url]}")


def check_browser_links(checks, site, links):
    """Every link as Chromium resolved it, page by page, names a generated file that the server
    serves: what a reader's click asks for."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    served = {}
    checked = 0
    for page, hrefs in links.items():
        for url in hrefs:
            if url.startswith(site.home):
                checked += 1
                check_link(checks, site, opener, served, page, url)
    return checked


def check_feed(checks, site):
    import feedparser

    path = site.out / site.rss
    try:
        lint = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True, text=True,
                              timeout=COMMAND_TIMEOUT)
        checks.expect(lint.returncode == 0, f"xmllint: feed not well formed: {lint.stderr.strip()}")
    except FileNotFoundError:
        checks.expect(False, "xmllint not found: install Debian's libxml2-utils")

    feed = feedparser.parse(path.read_bytes())
    checks.expect(not feed.bozo, f"feedparser: {feed.get('bozo_exception')}")
    checks.equal(feed.version, "rss10", "feedparser: feed version")
    checks.equal(feed.feed.get("title"), site.site_name, "feed title")
    checks.equal(feed.feed.get("link"), site.home, "feed link")
    checks.equal(len(feed.entries), len(site.entries), "feed: number of items")

    got = [(i.get("updated"), i.get("link"), i.get("title")) for i in feed.entries]
    want = [(e.feed_date(), site.url(e.path), e.display_title()) for e in site.entries]
    # Entries of the same time may come in either order; every other pair must be newest first.
    checks.equal([g[0] for g in got], [w[0] for w in want], "feed: item dates, newest first")
    for (date, group), (_, expected) in zip(itertools.groupby(got, key=lambda g: g[0]),
                                            itertools.groupby(want, key=lambda w: w[0])):
        checks.equal(sorted(group), sorted(expected), f"feed: items of {date}")
    for i, e in zip(feed.entries, site.entries):
        utc = time.gmtime(calendar.timegm(e.fields + (0, 0, 0)) - 9 * 3600)
        parsed = i.get("updated_parsed")
        checks.equal(parsed and tuple(parsed[:6]), tuple(utc[:6]),
                     f"feed: {e.path} date as read by feedparser")

    try:
        sequence = [li.get(RDF + "resource") for li in ElementTree.parse(path).iter(RDF + "li")]
        checks.equal(sequence, [g[1] for g in got], "feed: rdf:Seq against the items")
    except ElementTree.ParseError:
        pass  # reported by xmllint and feedparser above
    return len(feed.entries)


# --- layout, keyboard and contrast ----------------------------------------------------------

# Colours as the page computes them, composed over what lies behind them, and their contrast
# ratio as WCAG 2 defines it; in a function of its own, so that each evaluation declares them
# anew.
COLOUR_FUNCTIONS = """
const parseColour = (text) => {
  const m = /^rgba?\\(([^)]*)\\)$/.exec(text);
  if (!m) return null;
  const v = m[1].split(/[\\s,\\/]+/).filter(Boolean).map(Number);
  return v.length === 3 ? [...v, 1] : v;
};
const over = (top, bottom) => [0, 1, 2].map(i => top[i] * top[3] + bottom[i] * (1 - top[3]))
  .concat([1]);
const backgroundOf = (element) => {
  const layers = [];
  for (let e = element; e; e = e.parentElement) {
    const c = parseColour(getComputedStyle(e).backgroundColor);
    if (!c) return null;
    if (c[3] > 0) layers.push(c);
    if (c[3] >= 1) break;
  }
  if (!layers.length || layers[layers.length - 1][3] < 1) return null;
  let colour = layers.pop();
  while (layers.length) colour = over(layers.pop(), colour);
  return colour;
};
const luminance = (c) => {
  const [r, g, b] = c.slice(0, 3).map(v => {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const contrast = (a, b) => {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};
const opacityOf = (element) => {
  let opacity = 1;
  for (let e = element; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
  return opacity;
};
const describe = (e) => e.tagName.toLowerCase() + (e.className ? "." + e.className : "");
"""


def with_colour_functions(expression):
    return f"(() => {{ {COLOUR_FUNCTIONS} return {expression.strip()}; }})()"


# How wide the page is laid out, what stands out beyond the screen (outside any box that
# scrolls or clips), what it loaded.
LAYOUT_SCRIPT = with_colour_functions("""
(() => {
  const width = screen.width;
  const clipped = (node) => {
    for (let p = node.parentElement; p && p !== document.body; p = p.parentElement) {
      if (getComputedStyle(p).overflowX !== "visible") return true;
    }
    return false;
  };
  const right = (node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    return node.nodeType === Node.TEXT_NODE ? range.getBoundingClientRect().right
                                            : node.getBoundingClientRect().right;
  };
  const wide = [];
  const walker = document.createTreeWalker(document.body,
                                           NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node && wide.length < 5; node = walker.nextNode()) {
    const element = node.nodeType === Node.TEXT_NODE ? node.parentElement : node;
    if (right(node) > width + 0.5 && !clipped(node)) wide.push(describe(element));
  }
  return {viewport: window.innerWidth, scrollWidth: document.documentElement.scrollWidth, wide,
          resources: performance.getEntriesByType("resource").map(r => r.name)};
})()
""")

# Every shown element with text of its own, with the contrast of the text to its background.
CONTRAST_SCRIPT = with_colour_functions("""
(() => {
  const found = [];
  const seen = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || seen.has(element)) continue;
    seen.add(element);
    const style = getComputedStyle(element);
    if (!element.getClientRects().length || style.visibility !== "visible") continue;
    const text = node.textContent.trim().slice(0, 30);
    const colour = parseColour(style.color), background = backgroundOf(element);
    if (!colour || !background) {
      found.push({element: describe(element), text, ratio: null});
      continue;
    }
    colour[3] *= opacityOf(element);
    found.push({element: describe(element), text,
                ratio: contrast(over(colour, background), background)});
  }
  return found;
})()
""")

# The element the keyboard has reached, and how its focus shows; again when reached before.
FOCUS_SCRIPT = with_colour_functions("""
(() => {
  const e = document.activeElement;
  if (!e || e === document.body || e === document.documentElement) return null;
  const again = e.reachedByTheCheck === true;
  e.reachedByTheCheck = true;
  const style = getComputedStyle(e), box = e.getBoundingClientRect();
  const outline = parseColour(style.outlineColor), background = backgroundOf(e.parentElement);
  const target = e.hash ? document.getElementById(decodeURIComponent(e.hash.slice(1))) : null;
  return {again, tag: e.tagName.toLowerCase(), element: describe(e), href: e.getAttribute("href"),
          text: e.textContent.trim(),
          target: target ? target.tagName.toLowerCase() : null,
          outlineStyle: style.outlineStyle, outlineWidth: parseFloat(style.outlineWidth),
          ratio: outline && background ? contrast(outline, background) : null,
          shown: box.width > 0 && box.height > 0 && box.bottom > 0 && box.right > 0
                 && box.top < window.innerHeight && box.left < window.innerWidth};
})()
""")

# Every link of the page as the browser resolved it, percent-encoded as it asks for it.
RESOLVED_LINKS_SCRIPT = "[...document.links].map(a => a.href)"

# The links a reader can see or reach, in the order of the page.
SHOWN_LINKS_SCRIPT = (
    "[...document.querySelectorAll('a[href]')].filter(e => e.getClientRects().length)"
    ".map(e => e.getAttribute('href'))")


def check_layout(checks, site, browser, where):
    """At a phone's width nothing is wider than the screen, and every file the page loads
    comes from the site."""
    shown = browser.evaluate(LAYOUT_SCRIPT)
    checks.equal(shown["viewport"], PHONE_WIDTH,
                 f"{where}: layout viewport (no viewport meta, or a page wider than the screen)")
    checks.expect(shown["scrollWidth"] <= PHONE_WIDTH,
                  f"{where}: {shown['scrollWidth']} px wide, beyond the screen: {shown['wide']}")
    outside = [url for url in shown["resources"] if not url.startswith(site.home)]
    checks.equal(outside, [], f"{where}: loaded from outside the site")


def check_contrast(checks, browser, where):
    texts = browser.evaluate(CONTRAST_SCRIPT)
    for text in texts:
        ratio = text["ratio"]
        checks.expect(ratio is not None and ratio >= TEXT_CONTRAST,
                      f"{where}: {text['element']} {text['text']!r}: contrast"
                      f" {ratio and round(ratio, 2)}, below {TEXT_CONTRAST}")
    return len(texts)


def check_keyboard(checks, browser, where):
    """Tab from the top of the page: a skip link to the main content first, then every link
    in the page's order, each with a clear focus outline on the screen. A box that scrolls
    (code wider than the screen) is a stop of its own, so that the keyboard can scroll it."""
    shown_links = browser.evaluate(SHOWN_LINKS_SCRIPT)
    stops = []
    for _ in range(2 * len(shown_links) + 2):
        browser.press_tab()
        stop = browser.evaluate(FOCUS_SCRIPT)
        if stop is None or stop["again"]:
            break
        stops.append(stop)
    if not checks.expect(stops, f"{where}: the keyboard reaches nothing"):
        return
    first = stops[0]
    checks.expect(first["target"] == "main",
                  f"{where}: the first stop {first['element']} ({first['href']}) is no skip link"
                  " to the main element")
    checks.equal([s["href"] for s in stops if s["tag"] == "a"], shown_links,
                 f"{where}: links the keyboard reaches")
    for stop in stops:
        name = f"{where}: {stop['element']} {stop['text'][:30]!r} ({stop['href']})"
        checks.expect(stop["text"], f"{name}: the keyboard reaches a link without text")
        checks.expect(stop["shown"], f"{name}: focused but not on the screen")
        checks.expect(stop["outlineStyle"] not in ("none", "auto") and stop["outlineWidth"] >= 2,
                      f"{name}: focus outline {stop['outlineStyle']} {stop['outlineWidth']} px")
        ratio = stop["ratio"]
        checks.expect(ratio is not None and ratio >= FOCUS_CONTRAST,
                      f"{name}: focus outline contrast {ratio and round(ratio, 2)},"
                      f" below {FOCUS_CONTRAST}")


def check_phone(checks, site, browser, checked_pages, keyboard):
    """Every page at a phone's width in both colour schemes, its layout and its text contrast;
    with keyboard, the pages of check_pages also by the keyboard. Gives the number of pages,
    of texts, and the links of each page as Chromium resolved them."""
    pages = sorted(p.relative_to(site.out).as_posix() for p in site.out.rglob("*.html"))
    texts = 0
    links = {}
    for scheme in SCHEMES:
        browser.emulate(PHONE_WIDTH, PHONE_HEIGHT, scheme, mobile=True)
        for page in pages:
            browser.load(site.url(page))
            if page not in links:
                links[page] = browser.evaluate(RESOLVED_LINKS_SCRIPT)
            where = f"{page} at {PHONE_WIDTH} px, {scheme}"
            check_layout(checks, site, browser, where)
            texts += check_contrast(checks, browser, where)
            if keyboard and page in checked_pages:
                check_keyboard(checks, browser, where)
    return len(pages), texts, links


def init_site(binary, folder):
    """The new site that diarygen init writes, its files as the binary holds them."""
    result = subprocess.run([binary, "init", str(folder)], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=COMMAND_TIMEOUT)
    if result.returncode != 0 or b"diarygen serve" not in result.stdout:
        raise SystemExit(f"diarygen init failed with status {result.returncode}:\n"
                         f"{result.stdout.decode('utf-8', 'replace')}"
                         f"{result.stderr.decode('utf-8', 'replace')}")


def write_tricky_entries(folder):
    """An entry for each of TRICKY_NAMES, in UTF-8, in February 2026 (among the example's
    entries, so that the middle entry, whose page is checked in full, is one of them), its text
    holding what code page 932 writes one way only."""
    for day, name in enumerate(TRICKY_NAMES, start=1):
        text = (f"%entry_name\n名前 {day}\n%entry_time\n2026.02.{day:02d}.12.00.00\n"
                f"%p\n記録 {day}: ¥100 〜 ‾ — − ‖ ¢ £ ¬ ～ ― ∥ －\n%p\n")
        Path(folder, name + ".txt").write_bytes(text.replace("\n", "\r\n").encode("utf-8"))


def copy_entries(source, target, config):
    """The entry files of source into target; into a site whose config.txt names UTF-8, saved in
    UTF-8, as a writer moving them there would."""
    shutil.copytree(source, target, dirs_exist_ok=True)
    named = re.search(r"<encoding>\s*(.*?)\s*</encoding>", config)
    if not named or named.group(1).lower() != "utf-8":
        return
    for path in Path(source).rglob("*"):
        if path.is_file():
            copy = Path(target) / path.relative_to(source)
            copy.write_bytes(read_text(path).replace("\n", "\r\n").encode("utf-8"))


def build_site(binary, source, extra_entries, tricky_names, scratch, server):
    folder = Path(scratch) / "site"
    if source is None:
        init_site(os.path.abspath(binary), folder)
    else:
        copy_site(source, folder)
    home = f"http://127.0.0.1:{server.port}/"
    set_home_addr(folder, home)
    config = read_text(folder / "config.txt")
    if extra_entries:
        copy_entries(extra_entries, folder / setting(config, "in"), config)
    if tricky_names:
        write_tricky_entries(folder / setting(config, "in"))
    run_diarygen(os.path.abspath(binary), folder)
    return Site(folder, home)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog=Path(argv[0]).name, description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", metavar="DIARYGEN_BINARY")
    parser.add_argument("--site", type=Path, default=EXAMPLE,
                        help="the site folder to copy and build (default: the example)")
    parser.add_argument("--init", action="store_true",
                        help="check the new site that diarygen init makes instead of a copy")
    parser.add_argument("--entries", type=Path,
                        help="a folder of entry files added to the copy's input folder")
    parser.add_argument("--tricky-names", action="store_true",
                        help="add entries whose file names hold characters a link must escape"
                             " or that code page 932 writes one way only")
    parser.add_argument("--min-entries", type=int, default=3,
                        help="fail unless the site has this many entries; the default 3 gives"
                             " the middle entry a newer and an older one")
    parser.add_argument("--keyboard", action="store_true",
                        help="also tab through the four pages in both colour schemes: a skip"
                             " link to the main element first, then every link, each with text"
                             " and a focus outline of 2 px or more at a contrast of"
                             f" {FOCUS_CONTRAST}:1")
    return parser.parse_args(argv[1:])


def main(argv):
    use_system_python()
    arguments = parse_arguments(argv)
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="diarygen-browser-") as scratch:
        out = Path(scratch) / "site" / "out"
        with Server(out) as server, devtools.Browser(scratch) as browser:
            site = build_site(arguments.binary, None if arguments.init else arguments.site,
                              arguments.entries, arguments.tricky_names, scratch, server)
            if site.out != out:
                raise SystemExit("the site's out setting must be out")
            checked = check_pages(checks, site, browser, arguments.min_entries)
            phone_pages, texts, resolved = check_phone(checks, site, browser, checked,
                                                       arguments.keyboard)
            sources, links = check_links(checks, site)
            clicked = check_browser_links(checks, site, resolved)
            items = check_feed(checks, site)
    verdict = "ok" if not checks.failures else f"{len(checks.failures)} FAILED"
    name = "the site of diarygen init" if arguments.init else arguments.site.name
    print(f"browser check of {name}: {len(checked)} pages in chromium,"
          f" {phone_pages} pages at {PHONE_WIDTH} px light and dark ({texts} texts),"
          f" {links} links in {sources} files ({clicked} as Chromium resolved them),"
          f" {items} feed items, {checks.count} checks:"
          f" {verdict}")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
