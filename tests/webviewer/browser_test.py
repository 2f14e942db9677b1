#!/usr/bin/python3
"""The web viewer of a disc in headless Chromium, opened from file:// as a recipient opens it.

Usage: browser_test.py (--iso DISC.iso | --folder DISC_FOLDER) [--screenshot FILE.png]

The disc (an image, extracted here with bsdtar, or a folder) is the one the tests make: three albums ("Seaside" with three
photos, "Nothing yet" without any, "Autumn" with one), the first photo captioned with markup and
noted in two lines, the second named with a space and a non-ASCII letter.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

DISC = None
SCREENSHOT = None

TITLE = "Summer & <Friends>"
ALBUMS = ["Seaside", "Nothing yet", "Autumn"]
MARKUP_CAPTION = "<img src=x onerror=alert(1)>"
NOTES = "First line\nSecond line"
ODD_NAME = "Bl\u00e5 hav 2.jpg"

# Replaces the page's timers before any script of the page runs, so the test steps the slide
# show itself instead of waiting for it.
FAKE_TIMERS = """
(function () {
  var timers = new Map(), next = 1;
  window.setTimeout = function (fn, ms) { var id = next++; timers.set(id, { fn: fn, ms: ms }); return id; };
  window.clearTimeout = function (id) { timers.delete(id); };
  window.pvPendingTimers = function () { return Array.from(timers.values()).map(function (t) { return t.ms; }); };
  window.pvRunTimers = function () {
    var due = Array.from(timers.values());
    timers.clear();
    due.forEach(function (t) { t.fn(); });
    return due.length;
  };
})();
"""


def start_browser(width, height, phone):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="pv-chromium-")
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % (width, height)):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FAKE_TIMERS})
    if phone:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
    return driver, profile


class Viewer(unittest.TestCase):
    width, height, phone = 1280, 800, False

    @classmethod
    def setUpClass(cls):
        cls.driver, cls.profile = start_browser(cls.width, cls.height, cls.phone)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, True)

    def setUp(self):
        # A fresh page for every test.
        self.driver.get("file://" + urllib.parse.quote(os.path.join(DISC, "index.html")))
        self.js = self.driver.execute_script
        # The page must not have asked anything of the user (the caption's alert, for one).
        self.addCleanup(self.assertNoAlert)
        self.addCleanup(self.assertConsoleClean)
        # A busy machine may still be building the page: the thumbnails exist only once the
        # albums are listed.
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script(
            "return document.readyState === 'complete' && document.querySelectorAll('#albums option').length > 0"))
        self.wait_for_images("#thumbs img")

    def assertConsoleClean(self):
        problems = [entry["message"] for entry in self.driver.get_log("browser")
                    if entry["level"] in ("SEVERE", "WARNING")]
        self.assertEqual(problems, [])

    def assertNoAlert(self):
        try:
            text = self.driver.switch_to.alert.text
        except NoAlertPresentException:
            return
        self.fail("the page raised an alert: " + text)

    def wait_for_images(self, selector):
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script(
            "return Array.from(document.querySelectorAll(arguments[0])).every(function (i) { return i.complete; })",
            selector))

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent", element_id)

    def current(self):
        return self.js("""return Array.prototype.indexOf.call(document.getElementById('thumbs').children,
                          document.querySelector('#thumbs [aria-current="true"]'))""")

    def shown_image(self):
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script(
            "var i = document.getElementById('image'); return i.complete && !i.hidden;"))
        return self.js("var i = document.getElementById('image'); return [i.getAttribute('src'), i.naturalWidth];")

    def key(self, key):
        self.driver.find_element(By.TAG_NAME, "body").send_keys(key)

    def choose_album(self, title):
        self.driver.find_element(By.CSS_SELECTOR, "#albums option:nth-child(%d)" % (ALBUMS.index(title) + 1)).click()

    def test_title_and_albums_in_disc_order(self):
        self.assertEqual(self.driver.title, TITLE)
        self.assertEqual(self.text("title"), TITLE)
        self.assertEqual(self.js("return Array.from(document.querySelectorAll('#albums option'), o => o.textContent)"),
                         ALBUMS)

    def test_every_thumbnail_of_the_first_album_loads(self):
        widths = self.js("return Array.from(document.querySelectorAll('#thumbs img'), i => i.naturalWidth)")
        self.assertEqual(len(widths), 3)
        self.assertTrue(all(w > 0 for w in widths), widths)

    def test_markup_caption_is_text_and_notes_keep_their_line_break(self):
        self.assertEqual(self.current(), 0)
        self.assertEqual(self.text("caption"), MARKUP_CAPTION)
        self.assertEqual(self.js("return document.querySelectorAll('img[src=\"x\"], #caption *, #notes *').length"), 0)
        self.assertEqual(self.js("return document.getElementById('notes').innerText"), NOTES)
        src, width = self.shown_image()
        self.assertGreater(width, 0)

    def test_keys_step_through_the_photos(self):
        for key, index in ((Keys.ARROW_RIGHT, 1), (Keys.ARROW_RIGHT, 2), (Keys.ARROW_RIGHT, 2),
                           (Keys.HOME, 0), (Keys.ARROW_LEFT, 0), (Keys.END, 2), (Keys.ARROW_LEFT, 1)):
            self.key(key)
            self.assertEqual(self.current(), index, key)
        # The photo whose name holds a space and a non-ASCII letter, and the link to its original.
        src, width = self.shown_image()
        self.assertEqual(src, "Images/" + urllib.parse.quote(ODD_NAME))
        self.assertGreater(width, 0)
        save = self.driver.find_element(By.ID, "save")
        self.assertEqual(save.get_attribute("download"), ODD_NAME)
        self.assertTrue(os.path.isfile(urllib.parse.unquote(save.get_attribute("href"))[len("file://"):]))

    def test_slide_show_steps_on_its_timer_and_esc_leaves_it(self):
        self.driver.find_element(By.ID, "slideshow").click()
        self.assertEqual(self.js("return window.pvPendingTimers()"), [])
        self.driver.find_element(By.ID, "showStart").click()
        self.assertEqual(self.text("showCount"), "Image 1 of 3")
        self.assertEqual(self.text("showCaption"), MARKUP_CAPTION)
        self.assertEqual(self.js("return window.pvPendingTimers()"), [5000])
        self.js("window.pvRunTimers()")
        self.assertEqual(self.text("showCount"), "Image 2 of 3")
        self.wait_for_images("#showImage")
        self.assertGreater(self.js("return document.getElementById('showImage').naturalWidth"), 0)
        self.key(Keys.ESCAPE)
        self.assertFalse(self.driver.find_element(By.ID, "show").is_displayed())
        self.assertEqual(self.js("return window.pvPendingTimers()"), [])

    def test_interval_in_steps_of_five_from_5_to_100(self):
        self.driver.find_element(By.ID, "slideshow").click()
        for typed, ms in (("15", 15000), ("2", 5000), ("500", 100000), ("12", 10000)):
            field = self.driver.find_element(By.ID, "interval")
            field.clear()
            field.send_keys(typed)
            self.driver.find_element(By.ID, "showStart").click()
            self.assertEqual(self.js("return window.pvPendingTimers()"), [ms], typed)
            self.driver.find_element(By.ID, "showStart").click()
            self.assertEqual(self.js("return window.pvPendingTimers()"), [])

    def test_empty_album_shows_an_empty_column(self):
        self.choose_album("Nothing yet")
        self.assertEqual(self.js("return document.getElementById('thumbs').children.length"), 0)
        self.assertEqual(self.text("caption"), "")
        self.assertFalse(self.driver.find_element(By.ID, "image").is_displayed())
        self.assertFalse(self.driver.find_element(By.ID, "slideshow").is_enabled())
        self.key(Keys.ARROW_RIGHT)
        self.key(Keys.END)
        self.choose_album("Autumn")
        self.wait_for_images("#thumbs img")
        self.assertEqual(self.text("caption"), "Leaves")
        self.assertGreater(self.shown_image()[1], 0)

    def test_zoom_original_size_and_fit(self):
        src, natural = self.shown_image()
        width = lambda: self.js("return document.getElementById('image').getBoundingClientRect().width")
        view = self.js("return document.getElementById('view').clientWidth")
        self.assertLessEqual(width(), view)
        self.driver.find_element(By.ID, "original").click()
        self.assertEqual(round(width()), natural)
        self.assertEqual(self.text("zoomText"), "100%")
        self.js("var z = document.getElementById('zoom'); z.value = '100'; z.dispatchEvent(new Event('input'));")
        self.assertEqual(self.text("zoomText"), "1000%")
        self.assertEqual(round(width()), natural * 10)
        self.driver.find_element(By.ID, "fit").click()
        self.assertLessEqual(width(), view)

    def test_screenshot(self):
        if not SCREENSHOT:
            self.skipTest("no screenshot asked for")
        self.shown_image()
        self.driver.save_screenshot(SCREENSHOT)


class Phone(Viewer):
    """A phone-sized screen: the thumbnails become a strip and a swipe turns the photo."""
    width, height, phone = 390, 844, True

    def swipe(self, dx):
        y = self.js("var r = document.getElementById('view').getBoundingClientRect(); return r.top + r.height / 2")
        x = 200
        points = [(x, y), (x + dx / 2, y), (x + dx, y)]
        kinds = ["touchStart", "touchMove", "touchEnd"]
        for kind, (px, py) in zip(kinds, points):
            touches = [] if kind == "touchEnd" else [{"x": px, "y": py}]
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": touches})

    def test_layout_and_swipe(self):
        self.assertEqual(self.js("return getComputedStyle(document.getElementById('thumbs')).flexDirection"), "row")
        src, natural = self.shown_image()
        self.assertLessEqual(self.js("return document.getElementById('image').getBoundingClientRect().right"), self.width)
        self.swipe(-150)
        self.assertEqual(self.current(), 1)
        self.swipe(150)
        self.assertEqual(self.current(), 0)
        self.swipe(30)  # too short to count
        self.assertEqual(self.current(), 0)

    # The desktop-only checks add nothing on the small screen.
    test_screenshot = None
    test_interval_in_steps_of_five_from_5_to_100 = None


def main():
    global DISC, SCREENSHOT
    parser = argparse.ArgumentParser()
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--iso")
    source.add_argument("--folder")
    parser.add_argument("--screenshot")
    args, rest = parser.parse_known_args()
    SCREENSHOT = args.screenshot and os.path.abspath(args.screenshot)
    with tempfile.TemporaryDirectory(prefix="pv-disc-") as extracted:
        if args.iso:
            # libarchive reads the Joliet names, as Windows and macOS show them.
            subprocess.run(["bsdtar", "-xf", args.iso, "-C", extracted], check=True)
            DISC = extracted
        else:
            DISC = os.path.abspath(args.folder)
        result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
