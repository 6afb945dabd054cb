#!/usr/bin/env python3
"""diarygen serve from outside, on a copy of the example site served on 127.0.0.1:

    check_serve.py DIARYGEN_BINARY safety|load|watch|browser|targets|init

safety   requests that try to leave the output folder, methods, hosts other than loopback ones
         (DNS rebinding), the headers and charsets, ranges, FIFOs in the output folder, a port
         in use, Ctrl-C while a client sends slowly
load     100 clients at once with 50 requests each, the server's memory, a slow client
watch    a deleted entry's page removed, nothing else; hidden files and editors' leftovers
         make no build; on a site of 3000 entries, an edit while a build runs (the first one
         too) makes exactly one more, an untouched site no more than the first; the addresses
         bound and the warning for a non-loopback one; SIGHUP during a build; past the inotify
         watch limit (in a user namespace of its own)
browser  a page open in headless Chromium (its DevTools protocol) follows edits, a new entry,
         a syntax error and its mend, also below a home_addr path with quotes
targets  1000 idle connections, 500 event streams and 60 slowloris clients open at once: a
         page within 100 ms, Ctrl-C within 1 s; a 200 MB file to 30 clients within 100 MB of
         the server's memory; a request during a build held until its end, and no page torn
         while a site of 3000 entries is rebuilt every second
init     the site diarygen init makes, served at once, and an entry diarygen new writes while
         it is served, its title shown as typed

Every client connects to 127.0.0.1 only, and every loop is bounded in count and time.
Chromium is taken from $CHROMIUM or found on PATH. Exits non-zero on any failure.
"""

import hashlib
import http.client
import importlib.util
import json
import os
import re
import shutil
import resource
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "browser"))
import devtools  # noqa: E402

EXAMPLE = Path(__file__).resolve().parents[2] / "example"
HOME_ADDR = "http://example.org/diary/"
MOUNT = "/diary/"
MARKER = "MARKER-OUTSIDE-7f3a91"
ENTRY = Path("src/2026/03/0321-ferry.txt")  # its page is 2026/03/0321-ferry.html
# Every wait is bounded: a server or browser that never answers fails the check.
DEADLINE = 60


# The list of the files a run wrote, kept in the output folder: hidden, and no temporary file.
WRITTEN_LIST = ".diarygen-files"


def temporary_files(site, hidden):
    """The hidden files below site that were not there before (hidden), but the list."""
    return {p for p in set(site.rglob(".*")) - hidden if p.name != WRITTEN_LIST}


def fail(message):
    raise SystemExit(f"check_serve: {message}")


def read_cp932(path):
    return path.read_bytes().decode("cp932")


def write_cp932(path, text):
    path.write_bytes(text.encode("cp932"))


def make_site(folder, home_addr=HOME_ADDR):
    site = Path(folder, "site")

    def generated(path, names):
        return [n for n in names if n.endswith((".html", ".rdf"))] if "/out" in path else []

    shutil.copytree(EXAMPLE, site, ignore=generated)
    config = site / "config.txt"
    text = re.sub(r"<home_addr>.*?</home_addr>", f"<home_addr>{home_addr}</home_addr>",
                  read_cp932(config))
    write_cp932(config, text)
    return site


class Server:
    """diarygen serve on a free port of 127.0.0.1, its output read line by line."""

    def __init__(self, binary, site, *arguments, environment=(), quiet=True,
                 during_first_build=None, wrapper=(), mount=MOUNT):
        env = dict(os.environ, TZ="JST-9", **dict(environment))
        quiet_flag = ["-q"] if quiet else []
        self.process = subprocess.Popen([*wrapper, binary, "serve", "--port", "0", *quiet_flag,
                                         *arguments],
                                        cwd=site, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=env)
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        if during_first_build:
            self.wait_for_line(lambda _: True)  # the first build has begun and printed
            during_first_build()
        line = self.wait_for_line(lambda l: l.startswith("serving "))
        match = re.search(r"http://127\.0\.0\.1:(\d+)(/\S*)", line)
        if not match or match.group(2) != mount:
            fail(f"no local address of {mount} in {line!r}")
        self.port = int(match.group(1))

    def _read(self):
        for raw in self.process.stdout:
            with self.changed:
                self.lines.append(raw.decode("cp932", "replace").rstrip("\r\n"))
                self.changed.notify_all()

    def wait_for_line(self, test, start=0):
        end = time.monotonic() + DEADLINE
        with self.changed:
            while True:
                for line in self.lines[start:]:
                    if test(line):
                        return line
                start = max(start, len(self.lines))
                if self.process.poll() is not None and not self.lines[start:]:
                    fail(f"diarygen serve ended ({self.process.returncode}): {self.lines[-20:]}")
                if time.monotonic() > end:
                    fail(f"no such line within {DEADLINE} s: {self.lines[-20:]}")
                self.changed.wait(0.2)

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def request(self, method, target):
        """The status and body of one request whose target is sent as it is."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=DEADLINE)
        try:
            connection.putrequest(method, target, skip_accept_encoding=True)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.read(), response
        finally:
            connection.close()

    def raw_request(self, target_bytes):
        """A request line of any bytes (NUL, backslashes) over a plain socket."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=DEADLINE) as s:
            s.sendall(b"GET " + target_bytes + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      b"Connection: close\r\n\r\n")
            data = b""
            while chunk := s.recv(65536):
                data += chunk
        status = int(data.split(b" ", 2)[1]) if data.startswith(b"HTTP/") else 0
        return status, data

    def exchange(self, target, headers=(), version="1.1", body_wanted=True, body_sink=None):
        """One request over a plain socket with exactly the headers given (a Host among them
        or not): the status, the headers (names in lower case) and the body, read by its
        Content-Length (nothing for HEAD or when body_wanted is false); with body_sink, the
        body's parts go there instead, as they come."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=DEADLINE) as s:
            lines = [f"GET {target} HTTP/{version}", *headers, "Connection: close"]
            s.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
            head, _, first = data.partition(b"\r\n\r\n")
            status_line, *fields = head.decode("latin-1").split("\r\n")
            found = {}
            for field in fields:
                name, _, value = field.partition(":")
                found[name.strip().lower()] = value.strip()
            length = int(found.get("content-length", 0)) if body_wanted else 0
            parts = [first]
            received = len(first)
            if body_sink:
                body_sink(first)
            while received < length:
                chunk = s.recv(1 << 20)
                if not chunk:
                    break
                received += len(chunk)
                if body_sink:
                    body_sink(chunk)
                else:
                    parts.append(chunk)
        status = int(status_line.split(" ")[1]) if status_line.startswith("HTTP/") else 0
        return status, found, b"".join(parts) if not body_sink else received

    def memory_kib(self):
        status = Path(f"/proc/{self.process.pid}/status").read_text()
        return int(re.search(r"VmRSS:\s+(\d+)", status).group(1))

    def count(self, test):
        with self.changed:
            return sum(1 for line in self.lines if test(line))

    def wait_for_count(self, test, count):
        """Waits until count lines pass test; fails on more."""
        seen = 0

        def counted(line):
            nonlocal seen
            seen += 1 if test(line) else 0
            return seen >= count

        self.wait_for_line(counted)
        if self.count(test) != count:
            fail(f"{self.count(test)} lines where {count} were awaited: {self.lines[-5:]}")

    def interrupt(self, deadline=DEADLINE):
        self.process.send_signal(signal.SIGINT)
        try:
            status = self.process.wait(deadline)
            self.reader.join(DEADLINE)  # every line it printed is read
            return status
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("diarygen serve did not end on Ctrl-C")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


# --- init ----------------------------------------------------------------------------------

def check_init(binary, folder):
    """The site diarygen init makes serves at once; an entry diarygen new writes meanwhile is
    served too, its title shown as typed, format characters and all."""
    site = Path(folder, "mydiary")
    subprocess.run([binary, "init", str(site)], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, timeout=DEADLINE)
    welcome = (site / "in/welcome.txt").read_text(encoding="utf-8").split("\n")[1]
    server = Server(binary, site, mount="/")
    chromium = devtools.Browser(folder)
    try:
        status, body, _ = server.request("GET", "/")
        if status != 200 or welcome not in body.decode("utf-8"):
            fail(f"the new site's index page: {status} {body[:200]!r}")
        chromium.open(server.url("/"))
        chromium.wait_for(page_shows(welcome), "the sample entry on the index page")
        # An open page reloads itself after the rebuild below, which would race the page opened
        # after it.
        chromium.load("about:blank")

        title = "$5 \\n C:\\temp \u00a51,000 $& \u6d77\u3078"
        made = subprocess.run([binary, "new", "-C", str(site), title], check=True,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        entry = Path(made.stdout.decode("utf-8").strip())
        page = "/" + entry.relative_to(site / "in").with_suffix(".html").as_posix()
        end = time.monotonic() + DEADLINE
        while server.request("GET", page)[0] != 200:
            if time.monotonic() > end:
                fail(f"the new entry's page {page} was not served within {DEADLINE} s")
            time.sleep(0.05)
        chromium.load(server.url(page))
        chromium.wait_for(f"document.title === {json.dumps(title)}", "the new entry's title")
        shown = chromium.evaluate("document.querySelector('.entry-name').innerText")
        if shown != title:
            fail(f"the new entry's header shows {shown!r}, not {title!r}")
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
    finally:
        chromium.close()
        server.close()
    print("serve init: the new site's index page served at once; a new entry's page served, its"
          " title and header as typed")


# --- safety ----------------------------------------------------------------------------------

ESCAPES = [
    "/diary/../secret.txt", "/diary/%2e%2e/secret.txt", "/diary/%2E%2E/secret.txt",
    "/diary/%2E./secret.txt", "/diary/.%2e/secret.txt", "/diary/..%2fsecret.txt",
    "/diary/%2e%2e%2fsecret.txt", "/diary/..%5csecret.txt", "/diary/%5c..%5csecret.txt",
    "/diary//../secret.txt", "/diary/category/../../secret.txt", "/diary/./../secret.txt",
    "//diary/../secret.txt", "/diary/%2e%2e/%2e%2e/site/secret.txt", "/diary/..;/secret.txt",
    "/diary/%252e%252e/secret.txt", "/diary/link-to-secret.txt", "/diary/link-to-site/secret.txt",
    "/diary/link-to-site/", "/diary/%00../secret.txt", "/diary/index.html%00.txt",
    "/secret.txt", "/diary/" + "a/" * 700 + "../" * 700 + "../secret.txt",
    "/diary/" + "%2e%2e/" * 300 + "secret.txt", "/diary/emptyfolder/", "/diary/emptyfolder",
    "/diary/category/", "/diary/.hidden.html", "/diary/missing.html",
]
RAW_ESCAPES = [b"/diary/..\\secret.txt", b"/diary/\\..\\secret.txt", b"/diary/\x00/../secret.txt",
               b"/diary/index.html\x00", b"/diary\\..\\secret.txt"]


def check_safety(binary, folder):
    site = make_site(folder)
    write_cp932(site / "secret.txt", MARKER)
    out = site / "out"
    (out / "link-to-secret.txt").symlink_to(site / "secret.txt")
    (out / "link-to-site").symlink_to(site)
    (out / "emptyfolder").mkdir()
    write_cp932(out / ".hidden.html", MARKER)
    write_cp932(site / ESCAPED_ENTRY, "%entry_name\nMemo\n%entry_time\n2024.01.05.10.00.00\n")
    hidden = set(site.rglob(".*"))  # a temporary file is hidden beside its target
    server = Server(binary, site)
    try:
        for target in ESCAPES:
            status, body, _ = server.request("GET", target)
            if status != 404 or MARKER.encode() in body:
                fail(f"GET {target[:80]} gave {status}, not 404")
        for target in RAW_ESCAPES:
            status, data = server.raw_request(target)
            if status not in (400, 404) or MARKER.encode() in data:
                fail(f"GET {target!r} gave {status}")
        for method in ("POST", "PUT", "DELETE", "PATCH", "OPTIONS"):
            status, body, response = server.request(method, MOUNT)
            if status != 405 or response.getheader("Allow") != "GET, HEAD":
                fail(f"{method} gave {status}, not 405 with Allow: GET, HEAD")
        status, page, response = server.request("GET", MOUNT)
        head_status, head_body, head = server.request("HEAD", MOUNT + "index.html")
        if status != 200 or head_status != 200 or head_body or MARKER.encode() in page:
            fail(f"the folder gave {status}, HEAD of its index.html {head_status}")
        if response.getheader("Content-Type") != "text/html; charset=Shift_JIS":
            fail(f"index.html sent as {response.getheader('Content-Type')}")
        if int(head.getheader("Content-Length")) != len(page):
            fail("HEAD tells another length than GET sends")
        check_addresses(server, site, page)
        check_escaped_link(server)
        check_hosts(server)
        check_headers(server, site)
        check_ranges(server, site)
        check_fifos(server, site)
        check_port_in_use(binary, site, server.port)
        write_cp932(site / ENTRY, read_cp932(site / ENTRY) + "\n%p\none more line\n%p\n")
        server.wait_for_line(lambda l: l == "done")
        # A client in the middle of a slow request holds no thread past Ctrl-C: the server ends
        # long before the client would have sent its request.
        stop = threading.Event()
        sending = threading.Event()
        slow = threading.Thread(target=slow_client, args=(server.port, stop, sending), daemon=True)
        slow.start()
        if not sending.wait(DEADLINE):
            fail("the slow client never sent")
        if server.interrupt(SLOW_CLIENT_STOP) != 0:
            fail(f"Ctrl-C ended with status {server.process.returncode}")
        stop.set()
        if not server.lines or server.lines[-1] != "stopped":
            fail(f"no 'stopped' at the end: {server.lines[-3:]}")
        left = temporary_files(site, hidden)
        if left:
            fail(f"temporary files left: {left}")
    finally:
        server.close()
    print(f"serve safety: {len(ESCAPES) + len(RAW_ESCAPES)} escapes refused, 5 methods refused,"
          f" {len(FOREIGN_HOSTS)} foreign hosts refused and {len(LOOPBACK_HOSTS)} loopback ones"
          " answered; nosniff and charsets; ranges; FIFOs never opened")


# Far shorter than the slow client's request (over 200 s), long enough for a loaded machine.
SLOW_CLIENT_STOP = 5


def check_addresses(server, site, page):
    """Pages and the feed link to the server, the files keep home_addr."""
    text = page.decode("cp932")
    local = f"http://127.0.0.1:{server.port}{MOUNT}"
    if HOME_ADDR in text or local + "style.css" not in text or "EventSource" not in text:
        fail("the page sent keeps home_addr, or has no reload script")
    status, feed, response = server.request("GET", MOUNT + "index.rdf")
    feed_text = feed.decode("utf-8")
    if status != 200 or HOME_ADDR in feed_text or local not in feed_text:
        fail("the feed sent keeps home_addr")
    if response.getheader("Content-Type") != "application/rdf+xml; charset=utf-8":
        fail(f"the feed sent as {response.getheader('Content-Type')}")
    if "EventSource" in feed_text:
        fail("the feed got the reload script")
    on_disk = read_cp932(site / "out" / "index.html")
    if HOME_ADDR not in on_disk or "EventSource" in on_disk:
        fail("the page on disk was changed")


# An entry whose file name holds what a link escapes, and its page's address in the links.
ESCAPED_ENTRY = Path("src/memo #2?.txt")
ESCAPED_PAGE = "memo%20%232%3F.html"


def check_escaped_link(server):
    """The link to a page whose file name holds what a link escapes reaches that page."""
    status, month, _ = server.request("GET", MOUNT + "month/2024.1.html")
    local = f"http://127.0.0.1:{server.port}{MOUNT}"
    if status != 200 or f'href="{local}{ESCAPED_PAGE}"'.encode() not in month:
        fail(f"the month page gave {status}, or holds no link to {ESCAPED_PAGE}")
    status, page, _ = server.request("GET", MOUNT + ESCAPED_PAGE)
    if status != 200 or b"Memo" not in page:
        fail(f"GET {MOUNT + ESCAPED_PAGE} gave {status}")


# Host values a page of another site could send after its name was made to lead here (DNS
# rebinding), and the names and addresses of this machine, with and without a port.
FOREIGN_HOSTS = ["example.org", "rebind.example.com:{port}", "127.0.0.1.example.com",
                 "localhost.example.com", "[::2]", "10.0.0.1", "0.0.0.0", "127.1",
                 "127.0.0.1:80x", "localhost:", "[::1", "[::1]x", "local host", "::1"]
LOOPBACK_HOSTS = ["localhost", "localhost:{port}", "127.0.0.1", "127.0.0.2:{port}", "[::1]",
                  "[::1]:{port}", "[::ffff:127.0.0.1]:{port}", "app.localhost:{port}",
                  "LocalHost", "localhost."]


def check_hosts(server):
    """Bound to loopback, only loopback hosts are answered, the pages' links naming the host
    asked for; a request of HTTP/1.1 needs a Host, one of HTTP/1.0 gets the address bound."""
    for host in FOREIGN_HOSTS:
        host = host.replace("{port}", str(server.port))
        for target in (MOUNT + "index.html", "/.diarygen/events", MOUNT + "style.css"):
            status, _, body = server.exchange(target, [f"Host: {host}"])
            if status != 403 or b"EventSource" in body:
                fail(f"GET {target} for Host {host!r} gave {status}, not 403")
    for host in LOOPBACK_HOSTS:
        host = host.replace("{port}", str(server.port))
        status, _, body = server.exchange(MOUNT + "index.html", [f"Host: {host}"])
        if status != 200 or f"http://{host}{MOUNT}style.css".encode() not in body:
            fail(f"GET for Host {host!r} gave {status}, or links to another host")
    status, _, _ = server.exchange(MOUNT + "index.html")
    if status != 400:
        fail(f"HTTP/1.1 without a Host gave {status}, not 400")
    status, _, body = server.exchange(MOUNT + "index.html", version="1.0")
    if status != 200 or f"http://127.0.0.1:{server.port}{MOUNT}".encode() not in body:
        fail(f"HTTP/1.0 without a Host gave {status}, or links to another host")


HOST = ["Host: 127.0.0.1"]


def check_headers(server, site):
    """Every response says nosniff; every text says its charset."""
    out = site / "out"
    (out / "notes.txt").write_bytes("港の記録\n".encode("utf-8"))
    (out / "app.js").write_bytes(b"var a = 1;\n")
    (out / "logo.png").write_bytes(b"\x89PNG\r\n\x1a\n")
    cases = [(MOUNT + "index.html", 200, "text/html; charset=Shift_JIS"),
             (MOUNT + "index.rdf", 200, "application/rdf+xml; charset=utf-8"),
             (MOUNT + "style.css", 200, "text/css; charset=Shift_JIS"),
             (MOUNT + "notes.txt", 200, "text/plain; charset=utf-8"),
             (MOUNT + "app.js", 200, "text/javascript; charset=Shift_JIS"),
             (MOUNT + "logo.png", 200, "image/png"),
             (MOUNT + "missing.html", 404, "text/plain; charset=utf-8"),
             (MOUNT + "%zz", 400, "text/plain; charset=utf-8"),
             ("/diary", 302, None)]
    for target, expected_status, expected_type in cases:
        status, fields, _ = server.exchange(target, HOST)
        if status != expected_status or fields.get("content-type") != expected_type:
            fail(f"GET {target} gave {status} {fields.get('content-type')!r}")
        if fields.get("x-content-type-options") != "nosniff":
            fail(f"GET {target} without X-Content-Type-Options: nosniff")
    status, fields, _ = server.exchange("/.diarygen/events", HOST, body_wanted=False)
    if (fields.get("content-type") != "text/event-stream; charset=utf-8"
            or fields.get("x-content-type-options") != "nosniff"):
        fail(f"the event stream's headers: {fields}")


def check_ranges(server, site):
    """One range, or the whole file; none past the end; pages always whole."""
    data = bytes(range(256)) * 400
    (site / "out" / "data.bin").write_bytes(data)
    size = len(data)
    many = ",".join(["0-0"] * 1500)  # 1500 parts, within the 8 KB of a request's head
    beyond = ",".join(f"{i}-{i}" for i in range(0, 4000, 2))  # 2000 parts, 13 KB
    cases = [("bytes=0-9", 206, data[:10], f"bytes 0-9/{size}"),
             ("bytes=-5", 206, data[-5:], f"bytes {size - 5}-{size - 1}/{size}"),
             ("bytes=100-", 206, data[100:], f"bytes 100-{size - 1}/{size}"),
             ("bytes=100-999999999", 206, data[100:], f"bytes 100-{size - 1}/{size}"),
             ("Bytes=7-7", 206, data[7:8], f"bytes 7-7/{size}"),
             ("bytes = 7-7", 200, data, None),
             (f"bytes={size}-", 416, None, f"bytes */{size}"),
             ("bytes=-0", 416, None, f"bytes */{size}"),
             ("bytes=0-0,2-2", 200, data, None), (f"bytes={many}", 200, data, None),
             (f"bytes={beyond}", 431, b"431 request header too large\n", None),
             ("bytes=5-1", 200, data, None), ("items=0-1", 200, data, None),
             ("bytes=0x10-", 200, data, None)]
    for value, expected_status, expected_body, content_range in cases:
        status, fields, body = server.exchange(MOUNT + "data.bin", HOST + [f"Range: {value}"])
        if (status != expected_status or fields.get("content-range") != content_range
                or (expected_body is not None and body != expected_body)):
            fail(f"Range {value[:40]} gave {status} {fields.get('content-range')}, {len(body)}"
                 " bytes")
    status, _, body = server.exchange(MOUNT + "data.bin", HOST + ["Range: bytes=0-9",
                                                                    "If-Range: \"x\""])
    _, _, page = server.exchange(MOUNT + "index.html", HOST)
    status_page, _, ranged_page = server.exchange(MOUNT + "index.html", HOST + ["Range: bytes=0-9"])
    if status != 200 or body != data or status_page != 200 or ranged_page != page:
        fail("a Range with If-Range, or a Range of a page, did not give the whole")


def check_fifos(server, site):
    """A FIFO or a device in the output folder is never opened for reading: many requests for
    one hold nothing, and pages are still answered."""
    out = site / "out"
    os.mkfifo(out / "fifo.html")
    os.mkfifo(out / "category" / "fifo.bin")
    (out / "null.html").symlink_to("/dev/zero")  # outside: refused by its real path anyway
    results = []

    def ask(target):
        results.append(server.exchange(target, HOST)[0])

    targets = [MOUNT + "fifo.html", MOUNT + "category/fifo.bin", MOUNT + "null.html"] * 20
    threads = [threading.Thread(target=ask, args=(t,)) for t in targets]
    began = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join(DEADLINE)
    if results.count(404) != len(targets) or time.monotonic() - began > 10:
        fail(f"requests for FIFOs gave {sorted(set(results))}")
    status, _, _ = server.exchange(MOUNT + "index.html", HOST)
    if status != 200:
        fail(f"a page after the FIFOs gave {status}")


def check_port_in_use(binary, site, port):
    result = subprocess.run([binary, "serve", "--port", str(port), "-q"], cwd=site,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE,
                            env=dict(os.environ, TZ="JST-9"))
    output = (result.stdout + result.stderr).decode("cp932", "replace")
    if (result.returncode != 1 or f"127.0.0.1:{port}" not in output or "in use" not in output
            or "--port 0 takes a free one" not in output):
        fail(f"a port in use gave {result.returncode}: {output}")


# --- load ------------------------------------------------------------------------------------

CLIENTS = 100
REQUESTS = 50


def load_round(server, expected):
    """CLIENTS clients at once, REQUESTS requests each over keep-alive connections; the wrong
    or lost responses."""
    targets = sorted(expected)
    wrong = []
    lock = threading.Lock()

    def client(number):
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=DEADLINE)
        try:
            for i in range(REQUESTS):
                target = targets[(number * 7 + i) % len(targets)]
                try:
                    connection.request("GET", target)
                    response = connection.getresponse()
                    body = response.read()
                    if response.will_close:
                        connection.close()
                except (OSError, http.client.HTTPException) as error:
                    body, response = None, error
                    connection.close()
                if body != expected[target]:
                    with lock:
                        wrong.append((target, getattr(response, "status", response)))
        finally:
            connection.close()

    threads = [threading.Thread(target=client, args=(n,)) for n in range(CLIENTS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(DEADLINE)
        if t.is_alive():
            fail("a client did not finish")
    return wrong


# The time the server gives a client to send its request, as the manual says.
REQUEST_SECONDS = 10


def slow_client(port, stop, sending=None):
    """Sends a request one byte a second until stop is set or the server ends it; sets sending
    once the server has had a second to take the connection and two bytes of it."""
    with socket.create_connection(("127.0.0.1", port), timeout=DEADLINE) as s:
        request = b"GET /diary/index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"x" * 200
        for count, byte in enumerate(request):
            if count == 2 and sending:
                sending.set()
            if stop.wait(1):
                return
            try:
                s.send(bytes([byte]))
            except OSError:
                return


def without_quarantine():
    """Under AddressSanitizer freed memory is held back in a quarantine, which would grow the
    server's memory as if it leaked; without it, the memory a build under it keeps is its
    own."""
    return ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0",
                                  "thread_local_quarantine_size_kb=0"]))


def check_load(binary, folder):
    site = make_site(folder)
    server = Server(binary, site, environment={"ASAN_OPTIONS": without_quarantine()})
    try:
        out = site / "out"
        expected = {}
        for page in sorted(out.rglob("*")):
            if page.is_file() and not page.name.startswith("."):
                target = MOUNT + page.relative_to(out).as_posix()
                status, body, _ = server.request("GET", target)
                if status != 200:
                    fail(f"GET {target} gave {status}")
                expected[target] = body
        stop = threading.Event()
        slow = threading.Thread(target=slow_client, args=(server.port, stop))
        slow.start()
        try:
            started = time.monotonic()
            wrong = load_round(server, expected)  # the threads and buffers that stay are made
            # The server closes a connection that has not sent its request within 10 s (the
            # request limit of the manual), which may fall within the second round, or within
            # the first on a machine so loaded that the round takes longer.
            slow_still_sending = slow.is_alive() or time.monotonic() - started >= REQUEST_SECONDS
            before = server.memory_kib()
            wrong += load_round(server, expected)
            after = server.memory_kib()
        finally:
            stop.set()
            slow.join()
        if wrong:
            fail(f"{len(wrong)} responses wrong or lost, the first {wrong[:3]}")
        if not slow_still_sending:
            fail("the slow client ended before the others")
        if after > before + 8 * 1024:
            fail(f"memory grew from {before} KiB to {after} KiB")
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
    finally:
        server.close()
    count = 2 * CLIENTS * REQUESTS
    print(f"serve load: {count} responses right over {len(expected)} files, memory {before} KiB"
          f" -> {after} KiB, a slow client sending meanwhile")


# --- watch -----------------------------------------------------------------------------------

# Hidden files and editors' leftovers, below the input folder and beside config.txt.
LEFTOVERS = ["src/.a.txt.swp", "src/2026/03/.0321-ferry.txt.swp", "src/2026/03/0321-ferry.txt~",
             "src/2026/03/#0321-ferry.txt#", "src/.git/objects/ab/cdef", "src/.git/HEAD",
             ".config.txt.swp", "config.txt~", "#entry.html#", ".git/index"]
LOCK_LINK = "src/2026/03/.#0321-ferry.txt"  # an editor's lock: a link to nowhere


def is_done(line):
    return line == "done"


def out_state(out):
    return {p: (p.stat().st_mtime_ns, p.read_bytes()) for p in out.rglob("*") if p.is_file()}


def check_leftovers(binary, folder):
    """Leftovers make no build and change no page; a real edit after them makes one."""
    site = make_site(Path(folder, "leftovers"))
    server = Server(binary, site)
    try:
        builds = server.count(is_done)
        before = out_state(site / "out")
        lines = len(server.lines)
        for name in LEFTOVERS:
            (site / name).parent.mkdir(parents=True, exist_ok=True)
            write_cp932(site / name, "%bad\n")  # an entry's syntax error, were it read
        (site / LOCK_LINK).symlink_to("user@host.1234:1700000000")
        (site / "src/2026/03/0321-ferry.txt~").write_bytes(b"more")
        # Ten times the time a change settles in: a build would have begun and printed by now.
        time.sleep(0.5)
        if len(server.lines) != lines or out_state(site / "out") != before:
            fail(f"leftovers made a build: {server.lines[lines:]}")
        entry = site / ENTRY
        write_cp932(entry, read_cp932(entry).replace("leaves at nine", "leaves at ten"))
        server.wait_for_count(is_done, builds + 1)
        if server.lines[lines:] != ["done"]:
            fail(f"an edit after leftovers printed {server.lines[lines:]}")
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
    finally:
        server.close()


# Addresses to bind to, and whether each is a loopback one (no warning).
BINDS = [("0.0.0.0", False), ("::", False), ("127.0.0.2", True), ("::ffff:127.0.0.1", True),
         ("localhost", True), ("::1", True)]


def check_binds(binary, folder):
    """A warning for an address that is not a loopback one, none for those that are however
    written; the address printed is the one bound (the loopback one for every interface), and
    answers."""
    site = make_site(Path(folder, "bind"))
    for address, loopback in BINDS:
        server = subprocess.Popen([binary, "serve", "--port", "0", "--bind", address, "-q"],
                                  cwd=site, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, env=dict(os.environ, TZ="JST-9"))
        try:
            lines = []
            while not lines or not lines[-1].startswith("serving "):
                line = server.stdout.readline()
                if not line:
                    fail(f"diarygen serve --bind {address} ended: {lines}")
                lines.append(line.decode("cp932", "replace").rstrip("\r\n"))
            warning = (f"warning: serving on {address}, not on a loopback address: the site is"
                       " visible to the network")
            if (warning in lines) == loopback:
                fail(f"--bind {address}: {lines}")
            match = re.search(r"at http://(\[[0-9a-f:.]+\]|[0-9.]+):(\d+)/diary/ ", lines[-1])
            if not match:
                fail(f"--bind {address} printed no address: {lines[-1]}")
            host, port = match.group(1), int(match.group(2))
            if host in ("0.0.0.0", "[::]"):
                fail(f"--bind {address} printed an address no browser opens: {lines[-1]}")
            with socket.create_connection((host.strip("[]"), port), timeout=DEADLINE) as s:
                s.sendall(f"GET /diary/ HTTP/1.1\r\nHost: {host}:{port}\r\n"
                          "Connection: close\r\n\r\n".encode())
                answer = s.recv(100)
            if not answer.startswith(b"HTTP/1.1 200"):
                fail(f"--bind {address}: the address printed answered {answer!r}")
            server.send_signal(signal.SIGINT)
            if server.wait(DEADLINE) != 0:
                fail(f"Ctrl-C ended --bind {address} with {server.returncode}")
        finally:
            if server.poll() is None:
                server.kill()
                server.wait()


def check_hangup_during_build(binary, folder):
    """SIGHUP (a closed terminal) during a build ends the server as Ctrl-C does: after the
    build, which leaves every page whole and no temporary file."""
    site = make_large_site(Path(folder, "hangup"))
    hidden = set(site.rglob(".*"))
    server = Server(binary, site, quiet=False)
    try:
        lines = len(server.lines)
        write_cp932(site / NEWEST, read_cp932(site / NEWEST) + "%p\nbefore the hang-up\n%p\n")
        server.wait_for_line(lambda _: True, lines)  # the build has begun and printed
        server.process.send_signal(signal.SIGHUP)
        status = server.process.wait(DEADLINE)
        server.reader.join(DEADLINE)
        if status != 0 or server.lines[-2:] != ["done", "stopped"]:
            fail(f"SIGHUP during a build ended with {status}: {server.lines[-3:]}")
    finally:
        server.close()
    left = temporary_files(site, hidden)
    again = subprocess.run([binary, "--no-wait"], cwd=site, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=DEADLINE, env=dict(os.environ, TZ="JST-9"))
    # The feed tells the time of its build: every run writes it.
    written = [l for l in again.stdout.decode("cp932", "replace").splitlines()
               if l.startswith("write ") and not l.endswith("/index.rdf")]
    if left or written or again.returncode != 0:
        fail(f"SIGHUP left {left}, or a build that had more to write: {written[:3]}")


def check_watch_limit(binary, folder):
    """Past the host's limit on inotify watches, a warning names the setting and the folders
    past it are looked over every second: an edit there is built all the same."""
    site = make_site(Path(folder, "limit"))
    # In a user namespace of its own the limit is the namespace's: the site's folder and src/
    # are watched, the year and month folders below are not.
    limit = "echo 2 > /proc/sys/user/max_inotify_watches && exec \"$@\""
    server = Server(binary, site, wrapper=["unshare", "-Ur", "sh", "-c", limit, "sh"])
    try:
        warning = ("warning: the inotify watch limit is reached (sysctl"
                   " fs.inotify.max_user_watches): folders past it are looked over every second")
        if server.count(lambda l: l == warning) != 1:
            fail(f"no warning of the watch limit: {server.lines}")
        builds = server.count(is_done)
        entry = site / ENTRY
        write_cp932(entry, read_cp932(entry).replace("leaves at nine", "leaves past the limit"))
        server.wait_for_count(is_done, builds + 1)
        _, _, page = server.exchange(MOUNT + "2026/03/0321-ferry.html", HOST)
        if "leaves past the limit" not in page.decode("cp932"):
            fail("the edit past the watch limit is not served")
        time.sleep(2.5)  # two looks more: nothing changed, nothing built
        if server.count(is_done) != builds + 1 or server.count(lambda l: l == warning) != 1:
            fail(f"looks over an unchanged site built: {server.lines}")
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
    finally:
        server.close()


# Edits made while a build of 3000 entries runs, each after an entry edit began it: the page
# the build after it serves shows the text of the second edit.
EDITS_DURING_BUILD = [
    ("entry.html", "written by <%author>", "written by <%author> EDITED-TEMPLATE"),
    ("header.html", "<%entry_name>", "<%entry_name> EDITED-HEADER"),
]
NEWEST = Path("src/2024/1229-0715-002999.txt")
BUILD_START = re.compile(r"index\.rdf$")  # a build writes the feed before its pages


def is_build_line(line):
    return is_done(line) or BUILD_START.search(line) is not None


def check_builds_alternate(server):
    """Every build ended before the next began."""
    marks = ["done" if is_done(l) else "start" for l in server.lines if is_build_line(l)]
    if marks != ["start", "done"] * (len(marks) // 2):
        fail(f"builds overlapped: {marks}")


def make_large_site(folder):
    site = Path(folder)
    subprocess.run([sys.executable, str(EXAMPLE.parent / "bench/make_site.py"), "3000", site],
                   check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE)
    config = site / "config.txt"
    write_cp932(config, re.sub(r"<home_addr>.*?</home_addr>", f"<home_addr>{HOME_ADDR}</home_addr>",
                               read_cp932(config)))
    return site


def check_edit_during_build(binary, folder):
    site = make_large_site(Path(folder, "large"))
    config = site / "config.txt"
    server = Server(binary, site, quiet=False)
    try:
        builds = server.count(is_done)
        for number, (name, old, new) in enumerate(EDITS_DURING_BUILD):
            lines = len(server.lines)
            write_cp932(site / NEWEST, read_cp932(site / NEWEST) + f"%p\nedit {number}\n%p\n")
            server.wait_for_line(lambda _: True, lines)  # the build has begun and printed
            template = site / name
            write_cp932(template, read_cp932(template).replace(old, new, 1))
            builds += 2
            server.wait_for_count(is_done, builds)
            marker = new.replace(old, "").strip()
            status, page, _ = server.request("GET", MOUNT + "index.html")
            text = page.decode("cp932")
            if status != 200 or marker not in text or f"edit {number}" not in text:
                fail(f"the edit of {name} during a build is not served")
        # A new category: the build saves its number in config.txt, which makes no other build.
        write_cp932(site / "src/2024/1230-1200-003000.txt",
                    "%entry_name\nNew\n%entry_time\n2024.12.30.12.00.00\n%entry_category\n"
                    "brand-new-category\n%p\nA new category.\n%p\n")
        builds += 1
        server.wait_for_count(is_done, builds)
        if "brand-new-category" not in read_cp932(config):
            fail("the new category was not saved in config.txt")
        write_cp932(site / NEWEST, read_cp932(site / NEWEST) + "%p\nlast edit\n%p\n")
        builds += 1
        server.wait_for_count(is_done, builds)
        check_builds_alternate(server)
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
        server.wait_for_count(is_done, builds)
    finally:
        server.close()
    return builds


def check_first_builds(binary, site, edit=None):
    """Serves site with edit (when given) made while the first build runs: exactly one more
    build serves it, none without it, and a later edit makes one build more."""
    server = Server(binary, site, quiet=False, during_first_build=edit)
    try:
        builds = 2 if edit else 1
        server.wait_for_count(is_done, builds)
        status, page, _ = server.request("GET", MOUNT + "index.html")
        if status != 200 or bool(edit) != ("edit during the first build" in page.decode("cp932")):
            fail(f"the first builds (edit: {bool(edit)}) serve another page")
        write_cp932(site / NEWEST, read_cp932(site / NEWEST) + "%p\nafter the first builds\n%p\n")
        server.wait_for_count(is_done, builds + 1)
        check_builds_alternate(server)
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
        server.wait_for_count(is_done, builds + 1)
    finally:
        server.close()


def check_edit_during_first_build(binary, folder):
    """The watch begins after the first build: an entry edited while it ran still makes exactly
    one more, and an untouched site none."""
    site = make_large_site(Path(folder, "first"))
    check_first_builds(binary, site)
    entry = site / NEWEST

    def edit():
        write_cp932(entry, read_cp932(entry) + "%p\nedit during the first build\n%p\n")

    check_first_builds(binary, site, edit)


def first_event(server):
    """The first event of the server's event stream, as its JSON."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=DEADLINE) as s:
        s.sendall(b"GET /.diarygen/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        data = b""
        while b"\n\n" not in data.partition(b"data: ")[2]:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    match = re.search(rb"data: (\{.*?\})\n", data)
    if not match:
        fail(f"no event in {data[:300]!r}")
    return json.loads(match.group(1))


def check_first_build_fails(binary, folder):
    """A first build ended by a broken entry, in a site folder whose name is not UTF-8, still
    serves the old pages with the error, and a mend is built."""
    site = Path(os.fsdecode(os.path.join(os.fsencode(folder), b"\xff-site")))
    make_site(folder).rename(site)
    plain = subprocess.run([binary, "-q"], cwd=site, stdin=subprocess.DEVNULL,
                           capture_output=True, env=dict(os.environ, TZ="JST-9"))
    if plain.returncode != 0:
        fail(f"the first plain run failed: {plain.stdout[-300:]!r}")
    entry = site / ENTRY
    good = entry.read_bytes()
    entry.write_bytes(good + b"%not a directive\r\n")
    server = Server(binary, site)
    try:
        status, _, _ = server.request("GET", MOUNT + "2026/03/0321-ferry.html")
        if status != 200:
            fail(f"the old page after a failed first build: {status}")
        error = first_event(server)["error"]
        if not error or "bad syntax, what=%not a directive" not in error:
            fail(f"the error of the first build is not shown: {error!r}")
        entry.write_bytes(good)
        server.wait_for_line(is_done)
        if server.interrupt() != 0:
            fail("diarygen serve did not end with 0")
    finally:
        server.close()


def check_deleted_entry(binary, folder):
    """An entry deleted while serving: its page and its month page are removed and answered with
    404; the stylesheet, an image and a file of the user's own stay byte for byte, served too."""
    site = make_site(Path(folder, "deleted"))
    kept = {"style.css": (site / "out/style.css").read_bytes(),
            "images/photo.png": b"\x89PNG\r\n\x1a\n\0\0",
            "mine.html": b"<p>my own page</p>\n"}
    for name, data in kept.items():
        (site / "out" / name).parent.mkdir(parents=True, exist_ok=True)
        (site / "out" / name).write_bytes(data)
    server = Server(binary, site, quiet=False)
    try:
        page = MOUNT + "2026/03/0321-ferry.html"
        status, _, _ = server.request("GET", page)
        if status != 200:
            fail(f"the entry's page before its deletion: {status}")
        builds = server.count(is_done)
        lines = len(server.lines)
        (site / ENTRY).unlink()
        server.wait_for_count(is_done, builds + 1)
        removed = [l for l in server.lines[lines:] if l.startswith("remove ")]
        if removed != [f"remove {site}/out/2026/03/0321-ferry.html"]:
            fail(f"deleting the entry removed {removed}")
        for gone in (page, MOUNT + "2026/03/0321-ferry.html?x"):
            status, _, _ = server.request("GET", gone)
            if status != 404:
                fail(f"{gone} after its entry was deleted: {status}")
        for name, data in kept.items():
            status, body, _ = server.request("GET", MOUNT + name)
            if (site / "out" / name).read_bytes() != data or status != 200 or not body:
                fail(f"{name} changed or gone after an entry was deleted: {status}")
        if server.interrupt() != 0:
            fail("diarygen serve did not end with 0")
    finally:
        server.close()


def check_watch(binary, folder):
    check_deleted_entry(binary, folder)
    check_first_build_fails(binary, folder)
    check_edit_during_first_build(binary, folder)
    check_leftovers(binary, folder)
    check_binds(binary, folder)
    check_hangup_during_build(binary, folder)
    check_watch_limit(binary, folder)
    builds = check_edit_during_build(binary, folder)
    print(f"serve watch: a deleted entry's page removed and 404, the other files kept;"
          f" {len(LEFTOVERS) + 1} leftovers made no build; {len(EDITS_DURING_BUILD)}"
          f" edits during builds of 3000 entries made one more each, {builds} builds in all;"
          " an edit during the first build made one more, an untouched site none;"
          f" the warning for 0.0.0.0 and :: alone of {len(BINDS)} addresses; SIGHUP after a build;"
          " edits past the inotify limit built; a failed first build in a folder not named in"
          " UTF-8 serves its error")


# --- targets ---------------------------------------------------------------------------------

IDLE = 1000
STREAMS = 500
SLOWLORIS = 60
PAGE_SECONDS = 0.1  # a page request with the crowd open
STOP_SECONDS = 1.0  # Ctrl-C with the crowd open
PAGE_REQUESTS = 20


def raise_open_files(count):
    """The soft limit on open files raised to hold count sockets here (and in the server, which
    inherits it), within the hard limit."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and soft < count:
        resource.setrlimit(resource.RLIMIT_NOFILE, (count if hard == resource.RLIM_INFINITY
                                                    else min(count, hard), hard))


class Crowd:
    """Idle connections, event streams and slowloris clients held open at once on 127.0.0.1;
    the slow ones send a byte of their endless header every half second."""

    def __init__(self, port, events_path):
        self.port = port
        self.idle = [self._connect() for _ in range(IDLE)]
        self.streams = []
        for _ in range(STREAMS):
            s = self._connect()
            s.sendall(f"GET {events_path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
            self.streams.append(s)
        self.slow = []
        for _ in range(SLOWLORIS):
            s = self._connect()
            s.sendall(b"GET /diary/ HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            self.slow.append(s)
        self.stop = threading.Event()
        self.dripper = threading.Thread(target=self._drip, daemon=True)
        self.dripper.start()

    def _connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=DEADLINE)

    def _drip(self):
        while not self.stop.wait(0.5):
            for s in self.slow:
                try:
                    s.send(b"x")
                except OSError:
                    pass

    def streams_answered(self):
        """How many event streams have their response's status line and a first event."""
        answered = 0
        end = time.monotonic() + DEADLINE
        for s in self.streams:
            data = b""
            s.settimeout(max(0.1, end - time.monotonic()))
            try:
                while b"data: " not in data:
                    chunk = s.recv(4096)
                    if not chunk:
                        break
                    data += chunk
            except OSError:
                pass
            answered += data.startswith(b"HTTP/1.1 200") and b"data: " in data
        return answered

    def open_count(self, sockets):
        """How many of sockets the server has not closed (nor reset)."""
        count = 0
        for s in sockets:
            s.setblocking(False)
            try:
                count += s.recv(65536, socket.MSG_PEEK) != b""
            except BlockingIOError:
                count += 1
            except OSError:
                pass
            s.setblocking(True)
        return count

    def close(self):
        self.stop.set()
        self.dripper.join()
        for s in self.idle + self.streams + self.slow:
            s.close()


def page_times(server, target, count):
    """The time of each of count requests for target, each over a new connection."""
    times = []
    for _ in range(count):
        began = time.monotonic()
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=5)
        try:
            connection.request("GET", target)
            response = connection.getresponse()
            body = response.read()
            if response.status != 200 or not body:
                fail(f"GET {target} gave {response.status}")
        except (OSError, http.client.HTTPException) as error:
            fail(f"GET {target} with the crowd open: {error!r} after"
                 f" {time.monotonic() - began:.1f} s")
        finally:
            connection.close()
        times.append(time.monotonic() - began)
    return times


def check_crowd(binary, folder):
    """With the crowd open, pages are answered at once and Ctrl-C ends the server at once."""
    raise_open_files(IDLE + STREAMS + SLOWLORIS + 512)
    site = make_site(Path(folder, "crowd"))
    server = Server(binary, site)
    crowd = None
    try:
        crowd = Crowd(server.port, "/.diarygen/events")
        answered = crowd.streams_answered()
        if answered != STREAMS:
            fail(f"{answered} of {STREAMS} event streams answered")
        times = page_times(server, MOUNT + "index.html", PAGE_REQUESTS)
        idle, slow = crowd.open_count(crowd.idle), crowd.open_count(crowd.slow)
        streams = crowd.open_count(crowd.streams)
        if max(times) > PAGE_SECONDS:
            fail(f"a page took {max(times) * 1000:.0f} ms with the crowd open")
        if streams != STREAMS:
            fail(f"{STREAMS - streams} event streams closed")
        began = time.monotonic()
        status = server.interrupt(DEADLINE)
        stopped = time.monotonic() - began
        if status != 0 or stopped > STOP_SECONDS:
            fail(f"Ctrl-C with the crowd open took {stopped:.2f} s, status {status}")
    finally:
        if crowd:
            crowd.close()
        server.close()
    print(f"serve crowd: {IDLE} idle connections ({idle} still open), {STREAMS} event streams,"
          f" {SLOWLORIS} slowloris clients ({slow} still open): pages in"
          f" {statistics.median(times) * 1000:.1f} ms (median), {max(times) * 1000:.1f} ms"
          f" (largest); Ctrl-C ended the server in {stopped * 1000:.0f} ms")


# The newest entry's name is in the newest-entries list of every page: a build that changes it
# writes every page and the feed over in place.
TORN_SECONDS = 10
TORN_CLIENTS = 16
TORN_PAGES = 40


def newest_named(site, name):
    """Renames the newest entry, saved as editors save: a new file renamed over the old, so that a
    build never reads it half written (its page would be neither version)."""
    entry = site / NEWEST
    saved = entry.with_name(entry.name + "~")
    write_cp932(saved, re.sub(r"%entry_name\r?\n[^\r\n]*", f"%entry_name\r\n{name}",
                              read_cp932(entry), count=1))
    os.replace(saved, entry)


def torn_targets(site):
    """The feed, index.html, the largest pages, each twice, and some of the others."""
    out = site / "out"
    pages = sorted((p for p in out.rglob("*.html")), key=lambda p: -p.stat().st_size)
    largest = [p.relative_to(out).as_posix() for p in pages[:TORN_PAGES // 4]]
    others = [p.relative_to(out).as_posix() for p in pages[::len(pages) // (TORN_PAGES // 2)]]
    return [MOUNT + name for name in ["index.html", "index.rdf"] * 2 + largest * 2 + others]


# A page of some megabytes takes long enough to write that requests for it meet its writes.
LONG_ENTRY_LINES = 20000


def lengthen_newest(site):
    entry = site / NEWEST
    lines = "".join(f"港の記録 {n}: the ferry left on time, 週末は家族と散歩した。\r\n"
                    for n in range(LONG_ENTRY_LINES))
    write_cp932(entry, read_cp932(entry) + f"%p\r\n{lines}%p\r\n")


def fetch_all(server, targets):
    """The texts sent for targets, asked for as http.client asks (its Host has the port)."""
    texts = {}
    for target in targets:
        status, _, body = server.exchange(target, [f"Host: 127.0.0.1:{server.port}"])
        if status != 200:
            fail(f"GET {target} gave {status}")
        texts[target] = body
    return texts


def last_written(site):
    """The page the last build wrote last."""
    out = site / "out"
    return MOUNT + max(out.rglob("*.html"), key=lambda p: p.stat().st_mtime_ns).relative_to(
        out).as_posix()


def check_held_during_build(server, site, target, expected):
    """A request made once a build has begun to write (the feed first) is answered after it
    has ended: the page the build writes last is sent as the build wrote it."""
    feed = site / "out" / "index.rdf"
    written = feed.stat().st_mtime_ns
    builds = server.count(is_done)
    newest_named(site, "Newest A")
    end = time.monotonic() + DEADLINE
    while feed.stat().st_mtime_ns == written:
        if time.monotonic() > end:
            fail("the build never wrote the feed")
        time.sleep(0.0005)
    status, _, body = server.exchange(target, [f"Host: 127.0.0.1:{server.port}"])
    if status != 200 or body != expected:
        fail(f"GET {target} during a build was not held until its end: {status}")
    server.wait_for_count(is_done, builds + 1)


def check_no_torn_page(binary, folder):
    """While the site is rebuilt every second, every page is the whole old or the whole new."""
    site = make_large_site(Path(folder, "torn"))
    lengthen_newest(site)
    server = Server(binary, site)
    try:
        targets = torn_targets(site)
        versions = []
        for name in ("Newest A", "Newest B"):
            builds = server.count(is_done)
            newest_named(site, name)
            server.wait_for_count(is_done, builds + 1)
            if not versions:
                last = last_written(site)
                targets.append(last)
            versions.append(fetch_all(server, targets))
        same = [t for t in targets if versions[0][t] == versions[1][t]]
        if same:
            fail(f"pages the same in both versions: {same[:3]}")
        check_held_during_build(server, site, last, versions[0][last])
        stop = threading.Event()
        counts = {"whole": 0, "torn": 0, "failed": 0}
        torn = []
        lock = threading.Lock()

        def client(number):
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=DEADLINE)
            i = number
            while not stop.is_set():
                target = targets[i % len(targets)]
                i += 7
                try:
                    connection.request("GET", target)
                    body = connection.getresponse().read()
                    kind = "whole" if body in (versions[0][target], versions[1][target]) else "torn"
                except (OSError, http.client.HTTPException):
                    kind, body = "failed", b""
                    connection.close()
                with lock:
                    counts[kind] += 1
                    if kind == "torn" and len(torn) < 3:
                        torn.append((target, len(body)))
            connection.close()

        builds = server.count(is_done)
        threads = [threading.Thread(target=client, args=(n,)) for n in range(TORN_CLIENTS)]
        for t in threads:
            t.start()
        try:
            for second in range(TORN_SECONDS):
                newest_named(site, ("Newest A", "Newest B")[second % 2])
                time.sleep(1)
        finally:
            stop.set()
            for t in threads:
                t.join(DEADLINE)
        rebuilt = server.count(is_done) - builds
        # Requests wait while a build runs: under a sanitizer, builds of 3000 entries follow one
        # another nearly without a pause, and few responses fit between them.
        if counts["torn"] or counts["failed"] or rebuilt < 3 or counts["whole"] < TORN_CLIENTS:
            fail(f"while rebuilt {rebuilt} times: {counts}, the first torn {torn}")
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
    finally:
        server.close()
    print(f"serve torn: {counts['whole']} responses over {len(targets)} pages and the feed while"
          f" the site of 3000 entries was rebuilt {rebuilt} times in {TORN_SECONDS} s, each"
          " writing every page: none torn, none failed")


LARGE_FILE_MB = 200
LARGE_FILE_CLIENTS = 30
MEMORY_LIMIT_MB = 100


def check_large_file(binary, folder):
    """A 200 MB file to 30 clients at once, and a request of many ranges: the server's memory
    stays under 100 MB, every client gets the whole file."""
    site = make_site(Path(folder, "large-file"))
    block = hashlib.sha256(b"diarygen").digest() * (1 << 15)  # 1 MiB
    large = site / "out" / "large.bin"
    with large.open("wb") as f:
        for number in range(LARGE_FILE_MB):
            f.write(number.to_bytes(4, "big") + block[4:])
    digest = hashlib.sha256(large.read_bytes()).hexdigest()
    server = Server(binary, site, environment={"ASAN_OPTIONS": without_quarantine()})
    try:
        peak = [server.memory_kib()]
        stop = threading.Event()

        def sample():
            while not stop.wait(0.02):
                peak[0] = max(peak[0], server.memory_kib())

        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        results = []

        def client(headers):
            hashed = hashlib.sha256()
            status, _, _ = server.exchange(MOUNT + "large.bin", HOST + headers,
                                           body_sink=hashed.update)
            results.append((status, hashed.hexdigest()))

        many = ["Range: bytes=" + ",".join(["0-"] * 1500)]
        threads = [threading.Thread(target=client, args=(many if n == 0 else [],))
                   for n in range(LARGE_FILE_CLIENTS + 1)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(DEADLINE)
        stop.set()
        sampler.join()
        if results != [(200, digest)] * len(threads):
            fail(f"the large file was not sent whole: {[r[0] for r in results]}")
        if peak[0] > MEMORY_LIMIT_MB * 1024:
            fail(f"the server took {peak[0] // 1024} MB serving a {LARGE_FILE_MB} MB file")
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
    finally:
        server.close()
    print(f"serve large file: {LARGE_FILE_MB} MB to {LARGE_FILE_CLIENTS} clients and one request"
          f" of 1500 ranges, each whole; the server's memory at most {peak[0] // 1024} MB")


def check_targets(binary, folder):
    check_crowd(binary, folder)
    check_large_file(binary, folder)
    check_no_torn_page(binary, folder)


# --- browser ---------------------------------------------------------------------------------


def page_shows(text):
    return f"!!document.body && document.body.innerText.includes({json.dumps(text)})"


ERROR_SHOWN = ("(function(){var b=document.getElementById('diarygen-serve-error');"
               "return !!b && b.textContent.includes('bad syntax');})()")
ERROR_GONE = "!document.getElementById('diarygen-serve-error')"


def check_browser(binary, folder):
    site = make_site(folder)
    server = Server(binary, site)
    chromium = devtools.Browser(folder)
    try:
        entry = site / ENTRY
        original = read_cp932(entry)
        chromium.open(server.url(MOUNT + "2026/03/0321-ferry.html"))
        chromium.wait_for(page_shows("The ferry leaves at nine"), "the entry")
        chromium.evaluate("window.openedByTheTest = true")

        write_cp932(entry, original.replace("The ferry leaves at nine", "The ferry leaves at ten"))
        chromium.wait_for(page_shows("The ferry leaves at ten"), "the edited entry")
        if chromium.evaluate("window.openedByTheTest === true"):
            fail("the page changed without being reloaded")

        new_entry = site / "src/2027/01/0101-lantern.txt"
        new_entry.parent.mkdir(parents=True)  # a folder made while serving is watched too
        write_cp932(new_entry, "%entry_name\nLanterns\n%entry_time\n2027.01.01.20.00.00\n"
                               "%title\nLanterns on the harbour\n%p\nPaper lanterns.\n%p\n")
        chromium.wait_for(page_shows("Lanterns (01/01)"), "the new entry in the newest-entries list")

        write_cp932(entry, original + "\n%bad\n")
        chromium.wait_for(ERROR_SHOWN, "the syntax error")
        write_cp932(entry, original)
        chromium.wait_for(f"{ERROR_GONE} && {page_shows('The ferry leaves at nine')[2:]}",
                          "the mended page")
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
        check_quoted_home(binary, folder, chromium)
    finally:
        chromium.close()
        server.close()
    print("serve browser: the open page followed an edit, a new entry, an error and its mend;"
          " a page below a path with quotes reloaded too")


# A path whose characters end a JavaScript string, were they not escaped.
QUOTED_MOUNT = "/it's-\"quoted\"/"


def check_quoted_home(binary, folder, chromium):
    """The reload script works below a home_addr path of quotes."""
    site = make_site(Path(folder, "quoted"), "http://example.org" + QUOTED_MOUNT)
    server = Server(binary, site, mount=QUOTED_MOUNT)
    try:
        entry = site / ENTRY
        chromium.open(server.url(urllib.parse.quote(QUOTED_MOUNT) + "2026/03/0321-ferry.html"))
        chromium.wait_for(page_shows("The ferry leaves at nine"), "the entry below the quoted path")
        write_cp932(entry, read_cp932(entry).replace("leaves at nine", "leaves at eleven"))
        chromium.wait_for(page_shows("The ferry leaves at eleven"), "the edit, reloaded")
        if server.interrupt() != 0:
            fail("Ctrl-C did not end with status 0")
    finally:
        server.close()


def use_system_python():
    """Debian's python3-websocket lives in the system interpreter; a python3 of another
    installation earlier on PATH cannot import it, so hand over to /usr/bin/python3."""
    system = "/usr/bin/python3"
    if importlib.util.find_spec("websocket") is None and os.path.exists(system):
        if os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)


def main():
    use_system_python()
    if len(sys.argv) != 3 or sys.argv[2] not in ("safety", "load", "watch", "browser", "targets",
                                                  "init"):
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    check = {"safety": check_safety, "load": check_load, "watch": check_watch,
             "browser": check_browser, "targets": check_targets, "init": check_init}[sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix="diarygen-serve-") as folder:
        check(binary, folder)


if __name__ == "__main__":
    main()
