#!/usr/bin/env python3
"""Builds the example site with diarygen, serves it on 127.0.0.1 and checks it where its
readers meet it: four pages as headless Chromium sees them, every link below home_addr, and
the feed as xmllint and feedparser read it.

    check_site.py DIARYGEN_BINARY

Chromium is taken from $CHROMIUM or found on PATH. Exits non-zero on any failure.
"""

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
import signal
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

EXAMPLE = Path(__file__).resolve().parents[2] / "example"
UNCATEGORISED = "未分類"
RDF = "{http://www.w3.org/1999/02/22-rdf-syntax-ns#}"
RSS = "{http://purl.org/rss/1.0/}"
COMMAND_TIMEOUT = 120


def use_system_python():
    """Debian's python3-feedparser lives in the system interpreter; a python3 of another
    installation earlier on PATH cannot import it, so hand over to /usr/bin/python3."""
    system = "/usr/bin/python3"
    if importlib.util.find_spec("feedparser") is None and os.path.exists(system):
        if os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)


# --- site files ------------------------------------------------------------------------------


def read_cp932(path):
    return Path(path).read_bytes().decode("cp932").replace("\r\n", "\n")


def copy_example(site):
    """The example without pages left from an earlier run, so only this run's pages exist."""

    def generated(folder, names):
        if Path(EXAMPLE, "out") not in (Path(folder), *Path(folder).parents):
            return []
        return [n for n in names if n.endswith((".html", ".rdf"))]

    shutil.copytree(EXAMPLE, site, ignore=generated)


def set_home_addr(site, home):
    config = Path(site, "config.txt")
    text = config.read_bytes().decode("cp932")
    text, count = re.subn(r"<home_addr>.*?</home_addr>", f"<home_addr>{home}</home_addr>", text)
    if count != 1:
        raise SystemExit("config.txt has no single home_addr setting")
    config.write_bytes(text.encode("cp932"))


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
            raise SystemExit(f"example entry {relative} needs a full %entry_time")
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
    entries = [SourceEntry(f.relative_to(src), read_cp932(f).split("\n"))
               for f in sorted(Path(src).rglob("*")) if f.is_file()]
    return sorted(entries, key=lambda e: e.fields, reverse=True)


class Site:
    """The built copy of the example and what its pages should show."""

    def __init__(self, folder, home):
        self.folder = Path(folder)
        self.home = home
        config = read_cp932(self.folder / "config.txt")
        self.out = self.folder / setting(config, "out")
        self.site_name = setting(config, "site_name")
        self.rss = setting(config, "rss")
        self.newli_size = int(setting(config, "newli_size"))
        items = re.findall(r"<item>(.*?)</item>", setting(config, "category"), re.S)
        self.category_numbers = {name: number for number, name in enumerate(items)}
        self.entries = read_entries(self.folder / setting(config, "in"))

    def url(self, address):
        return self.home + address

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


def find_chromium():
    for candidate in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser"):
        found = candidate and shutil.which(candidate)
        if found:
            return found
    raise SystemExit("chromium not found: install Debian's chromium package"
                     " (scripts/install-deps.sh test) or set CHROMIUM")


class Chromium:
    def __init__(self, scratch):
        self.binary = find_chromium()
        self.scratch = Path(scratch)
        self.runs = 0

    def command(self, *args):
        self.runs += 1
        profile = self.scratch / f"profile{self.runs}"
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic",
                 "--no-proxy-server", "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                 f"--user-data-dir={profile}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to start its sandbox as root
        return [self.binary, *flags, *args]

    def run(self, *args):
        # Its own session, so that a hung browser is ended with all its helper processes.
        process = subprocess.Popen(self.command(*args), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        try:
            stdout, stderr = process.communicate(timeout=COMMAND_TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise SystemExit(f"chromium did not finish within {COMMAND_TIMEOUT} s: {args}")
        if process.returncode != 0:
            message = stderr.decode(errors="replace")
            raise SystemExit(f"chromium failed ({process.returncode}): {message}")
        return stdout

    def dump_dom(self, url):
        return self.run("--dump-dom", url).decode("utf-8")

    def screenshot(self, url, png, width, height):
        self.run(f"--screenshot={png}", f"--window-size={width},{height}", "--hide-scrollbars", url)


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


def check_common(checks, site, dom, page, title):
    # Declared, so that no browser has to guess the code page.
    charsets = [m.attrs["charset"].lower() for m in dom.find_all("meta") if "charset" in m.attrs]
    checks.equal(charsets, ["shift_jis"], f"{page}: declared charset")
    name = dom.find("p", "site-name")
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
    for block in dom.find_all("div", "entry-header"):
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


def check_entry_page(checks, site, dom, page, position, title):
    e = site.entries[position]
    check_common(checks, site, dom, page, title)
    checks.equal(headers(dom), [expected_header(site, e)], f"{page}: entry header")
    categories = dom.find("ul", "entry-categories")
    checks.equal(list_items(dom, "entry-categories") if categories else None,
                 [(c, site.category_url(c)) for c in e.shown_categories()],
                 f"{page}: categories of the entry")
    body = dom.find("div", "entry-body")
    body_text = body.text() if body else ""
    for line in e.lines:
        checks.expect(line in body_text, f"{page}: entry text {line!r} missing")
    newer = site.entries[position - 1] if position > 0 else None
    older = site.entries[position + 1] if position + 1 < len(site.entries) else None
    check_pager_item(checks, site, dom, page, "newer", newer)
    check_pager_item(checks, site, dom, page, "older", older)


def check_archive_page(checks, site, dom, page, title, entries):
    check_common(checks, site, dom, page, title)
    heading = dom.find("h1", "archive-title")
    checks.equal(heading and heading.text(), title, f"{page}: heading")
    checks.equal(headers(dom), [expected_header(site, e) for e in entries], f"{page}: entries")
    checks.expect(dom.find("li", "newer") is None and dom.find("li", "older") is None,
                  f"{page}: archive pages have no newer/older links")


def check_pages(checks, site, chromium):
    if not checks.expect(len(site.entries) >= 3, "the example needs at least three entries"):
        return 0
    middle = len(site.entries) // 2
    e = site.entries[middle]
    category = e.shown_categories()[0]
    in_month = [x for x in site.entries if (x.year, x.month) == (e.year, e.month)]

    def load(address):
        return parse_dom(chromium.dump_dom(site.url(address)))

    check_entry_page(checks, site, load("index.html"), "index.html", 0, site.site_name)
    check_entry_page(checks, site, load(e.path), e.path, middle, e.display_title())
    address = site.category_url(category)[len(site.home):]
    check_archive_page(checks, site, load(address), address, f"カテゴリー {category}",
                       site.in_category(category))
    address = site.month_url(e.year, e.month)[len(site.home):]
    check_archive_page(checks, site, load(address), address,
                       f"{e.year}年{e.month}月\u3000アーカイブ", in_month)
    return 4


class LinkCollector(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []

    def handle_starttag(self, tag, attrs):
        self.links += [value for name, value in attrs if name in ("href", "src") and value]


def page_links(path):
    collector = LinkCollector()
    collector.feed(read_cp932(path))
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
            address = urllib.parse.unquote(urllib.parse.urlsplit(url[len(site.home):]).path)
            if address == "" or address.endswith("/"):
                address += "index.html"
            address = posixpath.normpath(address)
            inside = not address.startswith(("..", "/"))
            if not checks.expect(inside and (site.out / address).is_file(),
                                 f"{page}: broken link {url}"):
                continue
            if url not in served:
                try:
                    with opener.open(url, timeout=30) as response:
                        served[url] = response.status
                except OSError as error:
                    served[url] = error
            checks.expect(served[url] == 200, f"{page}: {url} not served: {served[url]}")
    return len(sources), checked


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


def build_site(binary, scratch, server):
    folder = Path(scratch) / "site"
    copy_example(folder)
    home = f"http://127.0.0.1:{server.port}/"
    set_home_addr(folder, home)
    run_diarygen(os.path.abspath(binary), folder)
    return Site(folder, home)


def main(argv):
    use_system_python()
    if len(argv) != 2:
        raise SystemExit(f"usage: {argv[0]} DIARYGEN_BINARY")
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="diarygen-browser-") as scratch:
        out = Path(scratch) / "site" / "out"
        with Server(out) as server:
            site = build_site(argv[1], scratch, server)
            if site.out != out:
                raise SystemExit("the example's out setting must be out")
            pages = check_pages(checks, site, Chromium(scratch))
            sources, links = check_links(checks, site)
            items = check_feed(checks, site)
    verdict = "ok" if not checks.failures else f"{len(checks.failures)} FAILED"
    print(f"browser check: {pages} pages in chromium, {links} links in {sources} files,"
          f" {items} feed items, {checks.count} checks: {verdict}")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
