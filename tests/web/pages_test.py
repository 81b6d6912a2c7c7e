#!/usr/bin/python3
"""The remote control's two pages in a real browser.

Headless Chromium, driven by Selenium, opens the pages the program serves
and works them as a user would. The program is either already running
(MIRTOS_REMOTE_URL=http://127.0.0.1:PORT/) or started here from MIRTOS_EXE
with the bundled sample and a free port, its address read from the line it
prints.

Exits with 77 (skipped) when Chromium, its driver or Selenium is missing.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

SKIP = 77

try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None

ADDRESS_LINE = re.compile(r"リモート操作: (http://127\.0\.0\.1:(\d+)/)")
START_TIMEOUT = 60  # s: the program's start-up under a loaded machine
WAIT = 15  # s: for the page or the program to catch up

BOARD_WIDTH = 614
BOARD_HEIGHT = 304
STEP_BOUND_MS = 200  # how soon the board page follows a step


def find_tool(variable, names):
    if variable in os.environ:  # given, even as empty: not installed
        given = os.environ[variable]
        return given if given and os.access(given, os.X_OK) else None
    for name in names:
        found = shutil.which(name) or (os.access("/usr/bin/" + name, os.X_OK) and "/usr/bin/" + name)
        if found:
            return found
    return None


CHROMIUM = find_tool("CHROMIUM", ["chromium", "chromium-browser"])
CHROMEDRIVER = find_tool("CHROMEDRIVER", ["chromedriver"])


class Program:
    """The program under test, started with the sample and a free port."""

    def __init__(self, exe):
        self.exe = exe
        self.settings = tempfile.TemporaryDirectory(prefix="mirtos-web-")
        self.process = None
        self.url = None
        self.port = 0
        self.output = []

    def start(self, port=0):
        self.url = None
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
        self.process = subprocess.Popen(
            [self.exe, "--sample", "--remote", str(port), "--settings-dir", self.settings.name],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True, encoding="utf-8",
            errors="replace", bufsize=1)
        found = threading.Event()

        def read(stream):
            for line in stream:
                self.output.append(line)
                match = ADDRESS_LINE.search(line)
                if match and not found.is_set():
                    self.url, self.port = match.group(1), int(match.group(2))
                    found.set()
            found.set()

        self.reader = threading.Thread(target=read, args=(self.process.stdout,), daemon=True)
        self.reader.start()
        found.wait(START_TIMEOUT)
        if self.url is None or (port and self.port != port):
            self.stop()
            raise RuntimeError("the program printed no address:\n" + "".join(self.output))
        return self.url

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.reader.join(10)
            self.process.stdout.close()
        self.process = None

    def close(self):
        self.stop()
        self.settings.cleanup()


PROGRAM = None
BASE = None


def setUpModule():
    global PROGRAM, BASE
    BASE = os.environ.get("MIRTOS_REMOTE_URL")
    if BASE:
        BASE = BASE.rstrip("/") + "/"
        return
    exe = os.environ.get("MIRTOS_EXE")
    if not exe:
        raise RuntimeError("set MIRTOS_EXE (the program) or MIRTOS_REMOTE_URL (a running one)")
    PROGRAM = Program(exe)
    BASE = PROGRAM.start()


def tearDownModule():
    if PROGRAM:
        PROGRAM.close()


def api_state():
    with urllib.request.urlopen(BASE + "api/state", timeout=WAIT) as answer:
        return json.load(answer)


def api_command(command):
    request = urllib.request.Request(BASE + "api/command", data=json.dumps(command).encode(),
                                     headers={"Content-Type": "application/json"}, method="POST")
    try:
        with urllib.request.urlopen(request, timeout=WAIT) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


def wait_for(condition, what, timeout=WAIT):
    """Polls `condition` until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = condition()
        except (urllib.error.URLError, ConnectionError, OSError):
            last = None
        if last:
            return last
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def wait_in(driver, condition, what):
    """Waits until `condition(driver)` gives a true value, which it returns."""
    try:
        return WebDriverWait(driver, WAIT, poll_frequency=0.05).until(condition)
    except TimeoutException:
        raise AssertionError("timed out waiting for " + what) from None


def load_route_one():
    """Sets route 1 through the API and waits until the program shows its first row."""
    status = api_command({"command": "route", "route": "1", "section": 1})
    if status != 200:
        raise AssertionError("the route set was answered with %d" % status)
    return wait_for(lambda: (lambda s: s if s["row"] == 1 and s["enabled"]["step"] else None)(api_state()),
                    "route 1 at row 1 with データ送り enabled")


def browser(width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--disable-extensions", "--no-first-run", "--hide-scrollbars",
                     "--window-size=%d,%d" % (width, height), "--lang=ja"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
    driver.set_script_timeout(WAIT)
    # The viewport exactly as asked, whatever the window's own frame takes.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    return driver


def phone(driver, width, height):
    """Makes the viewport a phone's: the page's viewport meta applies."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


class RemotePage(unittest.TestCase):
    """`/`: the remote control on a phone held upright."""

    @classmethod
    def setUpClass(cls):
        cls.driver = browser(390, 844)
        phone(cls.driver, 390, 844)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def open(self):
        self.driver.get(BASE)
        self.wait_page(lambda d: d.find_element(By.ID, "connection").get_attribute("hidden") is not None,
                       "the page to connect")

    def wait_page(self, condition, what):
        return wait_in(self.driver, condition, what)

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def tap(self, element_id):
        self.driver.find_element(By.ID, element_id).click()

    def force_tap(self, element_id):
        """Taps a disabled button as if it were enabled (in one go: the page may disable it again)."""
        self.driver.execute_script("const b = document.getElementById(arguments[0]); b.disabled = false; b.click();",
                                   element_id)

    def test_route_from_the_keypad_then_one_step(self):
        # Away from the first row, so that the keypad's route set shows.
        load_route_one()
        self.assertEqual(api_command({"command": "step", "direction": "forward"}), 200)
        wait_for(lambda: api_state()["row"] == 2, "row 2")
        self.open()
        for key in ("key-route", "key-1", "key-set"):
            self.tap(key)
        first = wait_for(lambda: (lambda s: s if s["row"] == 1 and s["route"] != "" else None)(api_state()),
                         "route 1 at row 1")
        self.assertEqual(int(first["route"]), 1)
        self.wait_page(lambda d: d.find_element(By.ID, "row").text == "1 / %d" % first["rowCount"],
                       "the page to show row 1")
        self.assertGreater(first["rowCount"], 1, "the sample route has one row only")
        self.assertEqual(self.text("stop-name"), first["stopName"].strip())
        self.wait_page(lambda d: d.find_element(By.ID, "step-forward").is_enabled(), "データ送り to be enabled")

        self.tap("step-forward")
        moved = wait_for(lambda: (lambda s: s if s["row"] != 1 else None)(api_state()), "the row to move")
        self.assertEqual(moved["row"], 2)
        self.wait_page(lambda d: d.find_element(By.ID, "row").text == "2 / %d" % first["rowCount"],
                       "the page to show row 2")
        # One tap is one step: nothing follows it.
        time.sleep(0.5)
        self.assertEqual(api_state()["row"], 2)

        # The page shows what the program shows.
        shown = api_state()
        self.assertEqual(self.text("stop-name"), shown["stopName"].strip())
        self.assertEqual(self.text("route"), shown["route"])
        self.assertEqual(self.text("section"), str(shown["section"]))
        cells = self.driver.execute_script(
            "return Array.from({length: 40}, (_, i) => {"
            "  const c = document.getElementById('fare-' + (i + 1));"
            "  return [c.querySelector('.val').textContent, c.classList.contains('dark')]; });")
        self.assertEqual([text for text, _ in cells], [fare for fare in shown["fares"]])
        self.assertEqual([dark for _, dark in cells], [fare.strip() == "" for fare in shown["fares"]])
        self.assertTrue(any(not dark for _, dark in cells), "no fare shows after the step")

    def test_buttons_follow_the_programs_rules(self):
        first = load_route_one()
        self.open()
        self.wait_page(lambda d: d.find_element(By.ID, "row").text.startswith("1 / "), "row 1")
        self.assertTrue(first["enabled"]["step"])
        self.assertTrue(self.driver.find_element(By.ID, "step-forward").is_enabled())
        # A blanked board takes no step: the button says so...
        self.assertEqual(api_command({"command": "blank", "on": True}), 200)
        self.wait_page(lambda d: not d.find_element(By.ID, "step-forward").is_enabled(), "データ送り to be disabled")
        self.assertFalse(api_state()["enabled"]["step"])
        # ...and the program's refusal, should it come, is told for a moment.
        self.force_tap("step-forward")
        self.wait_page(lambda d: d.find_element(By.ID, "message").is_displayed(), "the refusal")
        self.assertEqual(self.text("message"), "この操作は今は使えません（表示消去中です）")
        self.wait_page(lambda d: not d.find_element(By.ID, "message").is_displayed(), "the refusal to go")
        self.assertEqual(api_state()["row"], 1)
        self.assertEqual(api_command({"command": "blank", "on": False}), 200)
        self.wait_page(lambda d: d.find_element(By.ID, "step-forward").is_enabled(), "データ送り to come back")

        # The toggles show the program's state.
        self.assertEqual(api_command({"command": "lateNight", "on": True}), 200)
        self.wait_page(lambda d: d.find_element(By.ID, "late-night").get_attribute("aria-pressed") == "true",
                       "深夜料金 to show on")
        self.tap("late-night")
        wait_for(lambda: not api_state()["lateNight"], "深夜料金 off from the page")
        self.wait_page(lambda d: d.find_element(By.ID, "late-night").get_attribute("aria-pressed") == "false",
                       "深夜料金 to show off")

        # The drive's buttons follow the same rule: pause only while it plays.
        def drive_buttons(d):
            return [d.find_element(By.ID, i).is_enabled() for i in ("drive-play", "drive-pause", "drive-stop")]
        self.wait_page(lambda d: drive_buttons(d) == [True, False, False], "再生 alone while stopped")
        self.assertEqual(api_command({"command": "drive", "action": "pause"}), 409)
        self.tap("drive-play")
        self.wait_page(lambda d: drive_buttons(d) == [False, True, True], "一時停止 and 停止 while playing")
        self.assertEqual(self.driver.find_element(By.ID, "drive-play").get_attribute("aria-pressed"), "true")
        self.tap("drive-stop")
        self.wait_page(lambda d: drive_buttons(d) == [True, False, False], "再生 alone once stopped")

    def test_fits_a_phone_360_px_wide(self):
        phone(self.driver, 360, 740)
        try:
            load_route_one()
            self.open()
            self.wait_page(lambda d: d.find_element(By.ID, "row").text.startswith("1 / "), "row 1")
            layout = self.driver.execute_script("""
                const width = window.innerWidth;
                const wide = [];
                for (const e of document.querySelectorAll('body *')) {
                  const r = e.getBoundingClientRect();
                  if (r.width > 0 && (r.left < -0.5 || r.right > width + 0.5))
                    wide.push((e.id || e.tagName) + ' ' + r.left + '..' + r.right);
                }
                const small = [];
                for (const b of document.querySelectorAll('button')) {
                  const r = b.getBoundingClientRect();
                  if (r.width < 48 || r.height < 48)
                    small.push(b.id + ' ' + r.width + 'x' + r.height);
                }
                const ids = Array.from(document.querySelectorAll('button')).map((b) => b.id);
                return {width, scrollWidth: document.documentElement.scrollWidth, wide, small, ids,
                        stopFont: parseFloat(getComputedStyle(document.getElementById('stop-name')).fontSize),
                        fareFont: parseFloat(getComputedStyle(document.querySelector('#fare-1 .val')).fontSize)};
            """)
            self.assertEqual(layout["width"], 360, "the page sets no phone viewport")
            self.assertLessEqual(layout["scrollWidth"], 360)
            self.assertEqual(layout["wide"], [])
            self.assertEqual(layout["small"], [])
            self.assertGreaterEqual(layout["stopFont"], 20)
            self.assertGreaterEqual(layout["fareFont"], 12)
            for wanted in ["key-%d" % d for d in range(10)] + [
                    "key-route", "key-section", "key-clear", "key-set", "step-forward", "step-back",
                    "tape-next", "tape-back", "tape-stop", "blank", "late-night", "backlight-0",
                    "backlight-1", "backlight-2", "drive-play", "drive-pause", "drive-stop",
                    "speed-1", "speed-2", "speed-5", "speed-10", "speed-30", "speed-60"]:
                self.assertIn(wanted, layout["ids"])
            # A four-digit fare shows whole in its cell.
            clipped = self.driver.execute_script("""
                const cells = Array.from(document.querySelectorAll('.fare .val'));
                cells.forEach((v) => { v.textContent = '8888'; });
                return cells.filter((v) => v.scrollWidth > v.clientWidth).map((v) => v.parentNode.id);
            """)
            self.assertEqual(clipped, [])
            # Nothing but the program itself is asked for.
            foreign = self.driver.execute_script(
                "return performance.getEntriesByType('resource').map((e) => e.name)"
                ".filter((n) => !n.startsWith(location.origin + '/'));")
            self.assertEqual(foreign, [])
        finally:
            phone(self.driver, 390, 844)

    @unittest.skipIf("MIRTOS_REMOTE_URL" in os.environ, "needs a program of its own to restart")
    def test_reconnects_when_the_program_comes_back(self):
        load_route_one()
        self.open()
        port = PROGRAM.port
        PROGRAM.stop()
        self.wait_page(lambda d: d.find_element(By.ID, "connection").text == "切断されました",
                       "the page to tell the loss")
        self.assertFalse(self.driver.find_element(By.ID, "step-forward").is_enabled())
        # A command that cannot reach the program says so.
        self.force_tap("step-forward")
        self.wait_page(lambda d: d.find_element(By.ID, "message").text == "接続できません", "the failure")
        PROGRAM.start(port)
        self.wait_page(lambda d: d.find_element(By.ID, "connection").get_attribute("hidden") is not None,
                       "the page to connect again")
        load_route_one()
        self.wait_page(lambda d: d.find_element(By.ID, "step-forward").is_enabled(),
                       "the buttons to come back")


class BoardPage(unittest.TestCase):
    """`/board`: the board for a streaming program's browser source."""

    @classmethod
    def setUpClass(cls):
        cls.driver = browser(800, 500)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def open(self, query=""):
        self.driver.get(BASE + "board" + query)
        self.wait_frames(1)

    def wait_frames(self, count):
        wait_in(self.driver, lambda d: d.execute_script("return window.boardFrames || 0") >= count,
                "the board page to show a picture")

    def settle(self):
        """Waits until no whole board has come for a while: the route's own pictures are in."""
        deadline = time.monotonic() + WAIT
        wholes, since = -1, time.monotonic()
        while time.monotonic() < deadline:
            now = self.driver.execute_script("return window.boardWholes")
            if now != wholes:
                wholes, since = now, time.monotonic()
            elif time.monotonic() - since >= 0.4:
                return
            time.sleep(0.05)
        self.fail("the program keeps sending whole boards with nothing changing")

    def canvas(self):
        return self.driver.execute_script("""
            const c = document.getElementById('board');
            const r = c.getBoundingClientRect();
            const style = getComputedStyle(document.body);
            return {width: c.width, height: c.height, left: r.left, top: r.top, cssWidth: r.width,
                    cssHeight: r.height, innerWidth, innerHeight, background: style.backgroundColor};
        """)

    def test_canvas_changes_within_200_ms_of_a_step(self):
        before = load_route_one()
        self.open()
        self.settle()
        # Timed in the page: from the command's sending to the first picture
        # whose pixels differ from before outside the strip's rectangles
        # (the strip scrolls on its own).
        result = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const c = document.getElementById('board');
            const context = c.getContext('2d');
            const width = c.width, height = c.height;
            const before = context.getImageData(0, 0, width, height).data.slice();
            const outsideStrip = () => {
              const now = context.getImageData(0, 0, width, height).data;
              const parts = window.boardParts;
              for (let y = 0; y < height; ++y)
                for (let x = 0; x < width; ++x) {
                  const i = (y * width + x) * 4;
                  if (now[i] === before[i] && now[i + 1] === before[i + 1] && now[i + 2] === before[i + 2]
                      && now[i + 3] === before[i + 3])
                    continue;
                  if (!parts.some((r) => x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height))
                    return true;
                }
              return false;
            };
            let finished = false;
            const finish = (value) => { if (!finished) { finished = true; done(value); } };
            const sent = performance.now();
            window.addEventListener('boardframe', function seen() {
              if (outsideStrip()) {
                window.removeEventListener('boardframe', seen);
                finish({ms: performance.now() - sent});
              }
            });
            fetch('/api/command', {method: 'POST', headers: {'Content-Type': 'application/json'},
                                   body: JSON.stringify({command: 'step', direction: 'forward'})})
              .then((r) => { if (!r.ok) finish({error: 'status ' + r.status}); },
                    (e) => finish({error: String(e)}));
            setTimeout(() => finish({ms: null}), 5000);
        """)
        self.assertNotIn("error", result)
        after = api_state()
        self.assertEqual(after["row"], before["row"] + 1)
        self.assertNotEqual(after["fares"], before["fares"], "the step changes no fare: nothing to see")
        self.assertIsNotNone(result["ms"], "the canvas did not change after the step")
        self.assertLess(result["ms"], STEP_BOUND_MS, "ms from the step to the picture")

    def test_canvas_is_drawn_at_its_own_device_pixel_size(self):
        # (CSS width, height, device pixel ratio, a phone's, the picture asked
        # for): the board's aspect, as large as the window's whole device
        # pixels allow, drawn at that size and shown one pixel a device pixel.
        cases = [
            (800, 500, 1, False, (800, 396)),
            (1920, 1080, 1, False, (1920, 951)),   # a streaming program's browser source
            (412, 915, 3, True, (1236, 612)),      # a phone held upright
            (1366, 768, 1.25, False, (1707, 845)),  # 1707.5 device pixels wide: the whole ones
            (1300, 700, 2, False, (2600, 1287)),
        ]
        self.open()
        before = None
        try:
            for width, height, ratio, mobile, asked in cases:
                with self.subTest(width=width, height=height, ratio=ratio):
                    frames = self.driver.execute_script("return window.boardFrames")
                    self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                                {"width": width, "height": height, "deviceScaleFactor": ratio,
                                                 "mobile": mobile})
                    wait_in(self.driver, lambda d: d.execute_script(
                        "const c = document.getElementById('board'); return [c.width, c.height];") == list(asked),
                        "the board at %dx%d" % asked)
                    request = self.driver.execute_script("return window.boardRequest")
                    self.assertEqual((request["width"], request["height"]), asked)
                    shown = self.canvas()
                    self.assertEqual((shown["innerWidth"], shown["innerHeight"]), (width, height))
                    self.assertEqual(self.driver.execute_script("return devicePixelRatio"), ratio)
                    self.assertAlmostEqual(shown["cssWidth"] * ratio, asked[0], delta=0.1)
                    self.assertAlmostEqual(shown["cssHeight"] * ratio, asked[1], delta=0.1)
                    # Centred, its corner on a whole device pixel.
                    self.assertAlmostEqual(shown["left"], (width - shown["cssWidth"]) / 2, delta=1)
                    self.assertAlmostEqual(shown["top"], (height - shown["cssHeight"]) / 2, delta=1)
                    for corner in (shown["left"], shown["top"]):
                        self.assertAlmostEqual(corner * ratio, round(corner * ratio), delta=0.05)
                    if before is not None and before != asked:  # asked for anew
                        self.assertGreater(self.driver.execute_script("return window.boardFrames"), frames)
                    before = asked
                    # The picture is the board's, not an empty canvas.
                    lit = self.driver.execute_script("""
                        const c = document.getElementById('board');
                        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                        let opaque = 0;
                        for (let i = 3; i < d.length; i += 4 * 97) if (d[i] > 0) ++opaque;
                        return opaque;
                    """)
                    self.assertGreater(lit, 0)

            # Smaller than the board at one device pixel a design pixel: the
            # smallest picture drawn, shrunk to the window by its aspect.
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": 400, "height": 300, "deviceScaleFactor": 1, "mobile": False})
            wait_in(self.driver, lambda d: d.execute_script("return window.boardRequest.width") == BOARD_WIDTH
                    and d.execute_script("return document.getElementById('board').width") == BOARD_WIDTH,
                    "the board at scale 1")
            self.assertEqual(self.driver.execute_script("return window.boardRequest.height"), BOARD_HEIGHT)
            shown = self.canvas()
            self.assertAlmostEqual(shown["cssWidth"], 400, delta=1)
            self.assertAlmostEqual(shown["cssWidth"] / shown["cssHeight"], BOARD_WIDTH / BOARD_HEIGHT, delta=0.01)
            self.assertAlmostEqual(shown["top"], (300 - shown["cssHeight"]) / 2, delta=1)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": 800, "height": 500, "deviceScaleFactor": 1, "mobile": False})

    @unittest.skipIf("MIRTOS_REMOTE_URL" in os.environ, "needs a program of its own to restart")
    def test_comes_back_when_the_program_restarts(self):
        self.open()
        port = PROGRAM.port
        PROGRAM.stop()
        wholes = self.driver.execute_script("return window.boardWholes")
        PROGRAM.start(port)
        wait_in(self.driver, lambda d: d.execute_script("return window.boardWholes") > wholes,
                "a whole board from the program started anew")
        # The picture stayed up meanwhile: a stream shows no message over it.
        self.assertFalse(self.driver.find_element(By.ID, "connection").is_displayed())

    def test_background_by_the_query(self):
        cases = [
            ("", "rgb(0, 0, 0)"),
            ("?background=chroma", "rgb(0, 255, 0)"),
            ("?background=chroma&chroma=FF00FF", "rgb(255, 0, 255)"),
            ("?background=transparent", "rgba(0, 0, 0, 0)"),
            ("?background=nonsense", "rgb(0, 0, 0)"),
        ]
        for query, colour in cases:
            with self.subTest(query=query):
                self.open(query)
                self.assertEqual(self.canvas()["background"], colour)


def main():
    missing = [name for name, found in (("chromium", CHROMIUM), ("chromedriver", CHROMEDRIVER),
                                        ("python3-selenium", webdriver)) if not found]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP
    program = unittest.main(exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
