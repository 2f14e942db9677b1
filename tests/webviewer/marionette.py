"""A small client of Firefox's own remote protocol (Marionette): length-prefixed JSON over a
local TCP socket, no driver program between. It starts Debian's firefox-esr headless with a
fresh profile and offers the few calls the browser test makes, named as Selenium names them.
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# Nothing of the browser's own may reach out: no updates, telemetry, studies or safe-browsing
# lists, and every remaining network request goes to a closed port of this machine. file://
# pages are not affected. Touch events are on for the phone-sized window.
PREFS = {
    "app.normandy.enabled": False,
    "app.shield.optoutstudies.enabled": False,
    "app.update.auto": False,
    "app.update.disabledForTesting": True,
    "browser.newtabpage.enabled": False,
    "browser.region.update.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.tabs.warnOnClose": False,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "dom.w3c_touch_events.enabled": 1,
    "extensions.blocklist.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.update.enabled": False,
    "media.gmp-manager.url": "",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.http.speculative-parallel-limit": 0,
    "network.prefetch-next": False,
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.share_proxy_settings": True,
    "network.proxy.no_proxies_on": "",
    "network.trr.mode": 5,
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.server": "",
}


class FirefoxError(Exception):
    pass


class NoSuchAlert(FirefoxError):
    pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Element:
    def __init__(self, browser, ident):
        self.browser, self.id = browser, ident

    def _call(self, command, **params):
        return self.browser.command(command, dict(params, id=self.id))

    def click(self):
        self._call("WebDriver:ElementClick")

    def send_keys(self, text):
        self._call("WebDriver:ElementSendKeys", text=text)

    def clear(self):
        self._call("WebDriver:ElementClear")

    def is_displayed(self):
        return self._call("WebDriver:IsElementDisplayed")

    def is_enabled(self):
        return self._call("WebDriver:IsElementEnabled")

    def get_attribute(self, name):
        # As Selenium does: the property where there is one (a link's href made absolute).
        value = self._call("WebDriver:GetElementProperty", name=name)
        return self._call("WebDriver:GetElementAttribute", name=name) if value is None else value


class SwitchTo:
    def __init__(self, browser):
        self.browser = browser

    def window(self, handle):
        self.browser.command("WebDriver:SwitchToWindow", {"handle": handle, "focus": True})

    @property
    def active_element(self):
        return self.browser.command("WebDriver:GetActiveElement")

    def alert_text(self):
        return self.browser.command("WebDriver:GetAlertText")


class Firefox:
    """Headless firefox-esr with a fresh profile. Raises FirefoxError saying why when it cannot
    start, with the end of the browser's own output."""

    def __init__(self, width, height, start_seconds=120):
        binary = shutil.which("firefox-esr") or shutil.which("firefox")
        if not binary:
            raise FirefoxError("firefox-esr is not installed (scripts/install-deps.sh installs it)")
        self.profile = tempfile.mkdtemp(prefix="pv-firefox-")
        self.log_path = self.profile + ".log"
        self.process = None
        self.socket = None
        self.buffer = b""
        self.last_id = 0
        try:
            port = free_port()
            with open(os.path.join(self.profile, "user.js"), "w") as prefs:
                for name, value in dict(PREFS, **{"marionette.port": port}).items():
                    prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
            with open(self.log_path, "w") as log:
                self.process = subprocess.Popen(
                    [binary, "--headless", "--marionette", "--no-remote", "-profile", self.profile],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                    env=dict(os.environ, MOZ_HEADLESS="1"))
            self._connect(port, start_seconds)
            hello = self._read()
            if hello.get("marionetteProtocol") != 3:
                raise FirefoxError("unexpected greeting from Firefox: %r" % hello)
            # Prompts stay open, so the test sees an alert the page raised.
            self.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"unhandledPromptBehavior": "ignore"}}})
            self.command("WebDriver:SetWindowRect", {"width": width, "height": height})
        except BaseException:
            self.quit()
            raise
        self.switch_to = SwitchTo(self)

    def _connect(self, port, seconds):
        deadline = time.monotonic() + seconds
        while True:
            if self.process.poll() is not None:
                raise FirefoxError("firefox-esr ended with status %d before it listened:\n%s"
                                   % (self.process.returncode, self.output()))
            try:
                self.socket = socket.create_connection(("127.0.0.1", port), timeout=5)
                self.socket.settimeout(300)
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise FirefoxError("firefox-esr did not open its remote port within %d s:\n%s"
                                       % (seconds, self.output()))
                time.sleep(0.25)

    def output(self, lines=30):
        try:
            with open(self.log_path, errors="replace") as log:
                return "".join(log.readlines()[-lines:])
        except OSError:
            return ""

    def _read(self):
        while b":" not in self.buffer:
            self._receive()
        length, self.buffer = self.buffer.split(b":", 1)
        length = int(length)
        while len(self.buffer) < length:
            self._receive()
        message, self.buffer = self.buffer[:length], self.buffer[length:]
        return json.loads(message)

    def _receive(self):
        data = self.socket.recv(1 << 16)
        if not data:
            raise FirefoxError("Firefox closed the connection:\n" + self.output())
        self.buffer += data

    def command(self, name, params=None):
        self.last_id += 1
        data = json.dumps([0, self.last_id, name, self._wrap(params or {})]).encode()
        self.socket.sendall(str(len(data)).encode() + b":" + data)
        while True:
            reply = self._read()
            if reply[0] == 1 and reply[1] == self.last_id:
                break
        error, result = reply[2], reply[3]
        if error:
            kind = NoSuchAlert if error.get("error") == "no such alert" else FirefoxError
            raise kind("%s: %s: %s" % (name, error.get("error"), error.get("message")))
        if isinstance(result, dict) and list(result) == ["value"]:
            result = result["value"]
        return self._unwrap(result)

    def _wrap(self, value):
        if isinstance(value, Element):
            return {ELEMENT: value.id}
        if isinstance(value, (list, tuple)):
            return [self._wrap(v) for v in value]
        if isinstance(value, dict):
            return {k: self._wrap(v) for k, v in value.items()}
        return value

    def _unwrap(self, value):
        if isinstance(value, list):
            return [self._unwrap(v) for v in value]
        if isinstance(value, dict):
            if ELEMENT in value:
                return Element(self, value[ELEMENT])
            return {k: self._unwrap(v) for k, v in value.items()}
        return value

    def quit(self):
        if self.socket:
            try:
                self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
            except (OSError, FirefoxError):
                pass
            self.socket.close()
            self.socket = None
        if self.process:
            try:
                self.process.wait(60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, True)
        if os.path.exists(self.log_path):
            os.remove(self.log_path)

    # ---- the calls of the test, as Selenium names them ----

    def get(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def execute_script(self, script, *args):
        return self.command("WebDriver:ExecuteScript", {"script": script, "args": list(args)})

    def find_element(self, by, value):
        return self.command("WebDriver:FindElement", {"using": by, "value": value})

    def find_elements(self, by, value):
        return self.command("WebDriver:FindElements", {"using": by, "value": value})

    def back(self):
        self.command("WebDriver:Back")

    def refresh(self):
        self.command("WebDriver:Refresh")

    def close(self):
        self.command("WebDriver:CloseWindow")

    @property
    def title(self):
        return self.command("WebDriver:GetTitle")

    @property
    def current_url(self):
        return self.command("WebDriver:GetCurrentURL")

    @property
    def current_window_handle(self):
        return self.command("WebDriver:GetWindowHandle")

    @property
    def window_handles(self):
        return self.command("WebDriver:GetWindowHandles")

    def save_screenshot(self, path):
        with open(path, "wb") as png:
            png.write(base64.b64decode(self.command("WebDriver:TakeScreenshot", {"full": False})))

    def perform(self, *sources):
        """W3C input actions, then every key and button let go."""
        self.command("WebDriver:PerformActions", {"actions": list(sources)})
        self.command("WebDriver:ReleaseActions")

    def double_click(self, element):
        clicks = [{"type": "pointerMove", "origin": element, "x": 0, "y": 0}]
        clicks += [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}] * 2
        self.perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": clicks})

    def swipe(self, x, y, dx):
        moves = [{"type": "pointerMove", "x": int(x), "y": int(y)}, {"type": "pointerDown", "button": 0},
                 {"type": "pointerMove", "x": int(x + dx / 2), "y": int(y), "duration": 50},
                 {"type": "pointerMove", "x": int(x + dx), "y": int(y), "duration": 50},
                 {"type": "pointerUp", "button": 0}]
        self.perform({"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": moves})
