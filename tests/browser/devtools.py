"""Headless Chromium with one page, driven through its DevTools protocol (Debian's
python3-websocket): open a page, evaluate script in it, set the viewport and the colour scheme,
press keys, take screenshots.

Chromium is taken from $CHROMIUM or found on PATH. It resolves no host name but 127.0.0.1 and
uses no proxy, so a page can reach nothing outside the machine.
"""

import base64
import json
import os
import re
import shutil
import signal
import subprocess
import threading
import time
from pathlib import Path

DEADLINE = 60  # seconds for the browser to start, for each call and for each wait


def find_chromium():
    for candidate in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser"):
        found = candidate and shutil.which(candidate)
        if found:
            return found
    raise SystemExit("chromium not found: install Debian's chromium package"
                     " (scripts/install-deps.sh test) or set CHROMIUM")


def chromium_flags(profile):
    flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-quic",
             "--no-proxy-server", "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
             "--hide-scrollbars", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start its sandbox as root
    return flags


class Browser:
    def __init__(self, scratch):
        import websocket  # Debian's python3-websocket

        command = [find_chromium(), *chromium_flags(Path(scratch, "devtools-profile")),
                   "--remote-debugging-port=0", "about:blank"]
        # Its own session, so that it is ended with all its helper processes.
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        start_new_session=True)
        try:
            address = self.devtools_address()
            threading.Thread(target=self.process.stderr.read, daemon=True).start()
            self.socket = websocket.create_connection(address, timeout=DEADLINE)
            self.next_id = 0
            target = self.call("Target.createTarget", url="about:blank")["targetId"]
            self.session = self.call("Target.attachToTarget", targetId=target,
                                     flatten=True)["sessionId"]
        except BaseException:
            self.close()
            raise

    def devtools_address(self):
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            line = self.process.stderr.readline().decode("utf-8", "replace")
            if not line and self.process.poll() is not None:
                break
            match = re.search(r"DevTools listening on (ws://\S+)", line)
            if match:
                return match.group(1)
        raise SystemExit("chromium gave no DevTools address")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            answer = json.loads(self.socket.recv())
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise SystemExit(f"chromium: {method}: {answer['error']}")
                return answer["result"]

    def page_call(self, method, **params):
        return self.call(method, self.session, **params)

    def evaluate(self, expression):
        """The value of a script expression in the page; a promise is waited for."""
        result = self.page_call("Runtime.evaluate", expression=expression, returnByValue=True,
                                awaitPromise=True)
        if "exceptionDetails" in result:
            raise SystemExit(f"chromium: script failed: {result['exceptionDetails']}")
        return result.get("result", {}).get("value")

    def open(self, url):
        """Starts loading url; wait_for or load tells when it shows what is expected."""
        result = self.page_call("Page.navigate", url=url)
        if result.get("errorText"):
            raise SystemExit(f"chromium: {url}: {result['errorText']}")

    def load(self, url):
        """Opens url and waits until it and its style sheets, images and fonts have loaded."""
        self.open(url)
        # The address as the browser writes it: what it percent-encodes of url included.
        self.wait_for(f"document.readyState === 'complete'"
                      f" && location.href === new URL({json.dumps(url)}).href", f"{url} loaded")
        self.evaluate("document.fonts.ready.then(() => true)")

    def wait_for(self, expression, what):
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            if self.evaluate(expression):
                return
            time.sleep(0.05)
        shown = self.evaluate("document.body && document.body.innerText")
        raise SystemExit(f"the page never showed {what}: {shown!r}")

    def emulate(self, width, height, scheme, mobile):
        """A viewport of width × height CSS pixels (a phone's, which honours the viewport meta
        tag, when mobile) and prefers-color-scheme set to scheme."""
        self.page_call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                       deviceScaleFactor=1, mobile=mobile)
        self.page_call("Emulation.setEmulatedMedia",
                       features=[{"name": "prefers-color-scheme", "value": scheme}])

    def press_tab(self):
        for kind in ("rawKeyDown", "keyUp"):
            self.page_call("Input.dispatchKeyEvent", type=kind, key="Tab", code="Tab",
                           windowsVirtualKeyCode=9)

    def screenshot(self, png):
        """The viewport as a PNG file."""
        data = self.page_call("Page.captureScreenshot", format="png")["data"]
        Path(png).write_bytes(base64.b64decode(data))

    def close(self):
        # Its own group: the renderers and helpers end with it, before its profile is removed.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
