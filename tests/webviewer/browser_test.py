#!/usr/bin/python3
"""The web viewer of a disc in headless Chromium and Firefox, opened from file:// as a recipient
opens it.

Usage: browser_test.py (--iso DISC.iso | --folder DISC_FOLDER) [--big-iso BIG.iso | --big-folder BIG_FOLDER]
                       [--screenshot FILE.png]

The disc (an image, extracted here with bsdtar, or a folder) is the one the tests make: four albums ("Seaside" with three
photos, "Nothing yet" without any, one titled in the Windows code page with two, one whose title
turns right to left with one), the first photo captioned with markup and noted in two lines, the
second named with a space and a non-ASCII letter, another named with "#%&". The big disc holds
one album of 5,000 photos.

Firefox (firefox-esr) is driven through its own remote protocol (marionette.py); the checks are
the same, the requests seen by the page itself instead of the browser's network log.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from marionette import Firefox, NoSuchAlert

DISC = None
BIG_DISC = None
SCREENSHOT = None
WORK = None  # a temporary folder for the Firefox test pages
FIREFOX_DISCS = {}

TITLE = "Summer & <Friends>"
ALBUMS = ["Seaside", "Nothing yet", "Caf\u00e9 M\u00fcller \u2013 Sommer", "\u202eReversed"]
MARKUP_CAPTION = "<img src=x onerror=alert(1)>"
NOTES = "First line\nSecond line"
ODD_NAME = "Bl\u00e5 hav 2.jpg"
TAKEN = {"sunrise.jpg": "2004-07-14 18:30:00"}
# What the album scripts must say, by the disc's own records (the third title stored as Windows-1252).
PHOTOS = [
    [("sunrise.jpg", MARKUP_CAPTION, ["First line", "Second line"]), (ODD_NAME, "Blue water", []),
     ("dunes.jpg", "Dunes", ["Windy."])],
    [],
    [("leaves.jpg", "Leaves", []), ("100% & more #1.jpg", "</p><b>bold</b>", ["<script>alert(2)</script>"])],
    [("leaves.jpg", "Leaves", [])],
]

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
    # The performance log carries the browser's network events: which file was asked for when.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FAKE_TIMERS})
    if phone:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
    return driver, profile


def disc_url(disc, place=""):
    return "file://" + urllib.parse.quote(os.path.join(disc, "index.html")) + place


class Page(unittest.TestCase):
    width, height, phone = 1280, 800, False
    disc = property(lambda self: DISC)

    @classmethod
    def setUpClass(cls):
        cls.driver, cls.profile = start_browser(cls.width, cls.height, cls.phone)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, True)

    def url(self, place=""):
        return disc_url(self.disc, place)

    def setUp(self):
        # A fresh page for every test.
        self.js = self.driver.execute_script
        self.driver.get("about:blank")
        self.urls = {}
        self.requests()
        self.driver.get(self.url())
        # The page must not have asked anything of the user (the caption's alert, for one).
        self.addCleanup(self.assertNoAlert)
        self.addCleanup(self.assertConsoleClean)
        self.wait_for_album()

    def wait_for_album(self):
        # A busy machine may still be loading the album: its thumbnails exist once its photos
        # have arrived.
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script(
            "return document.readyState === 'complete' && document.querySelectorAll('#thumbs .thumb').length > 0"))
        self.wait_for_images("#thumbs img")

    def requests(self):
        """The files asked for since the last call, in order: (url, event, id) with event "sent",
        "done" or "failed"."""
        events = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            method, params = message["method"], message.get("params", {})
            if method == "Network.requestWillBeSent":
                self.urls[params["requestId"]] = params["request"]["url"]
                events.append((params["request"]["url"], "sent", params["requestId"]))
            elif method in ("Network.loadingFinished", "Network.loadingFailed"):
                kind = "done" if method.endswith("Finished") else "failed"
                events.append((self.urls.get(params["requestId"], ""), kind, params["requestId"]))
        return events

    def nodes(self):
        return self.js("return document.getElementsByTagName('*').length")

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
        # Thumbnails are asked for a few at a time: each must have its file and have loaded it.
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script(
            "return Array.from(document.querySelectorAll(arguments[0])).every(i => i.getAttribute('src') && i.complete)",
            selector))

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent", element_id)

    def current(self):
        return self.js("""var b = document.querySelector('#thumbs [aria-current="true"]');
                          return b ? Number(b.dataset.index) : -1""")

    def thumb_count(self):
        return self.js("return document.querySelectorAll('#thumbs .thumb').length")

    def shown_image(self):
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script(
            "var i = document.getElementById('image'); return i.complete && !i.hidden;"))
        return self.js("var i = document.getElementById('image'); return [i.getAttribute('src'), i.naturalWidth];")

    def key(self, key):
        self.driver.find_element(By.TAG_NAME, "body").send_keys(key)

    def double_click(self, element):
        ActionChains(self.driver).double_click(element).perform()

    def choose_album(self, title):
        self.driver.find_element(By.CSS_SELECTOR, "#albums option:nth-child(%d)" % (ALBUMS.index(title) + 1)).click()


class Viewer(Page):
    def test_title_and_albums_in_disc_order(self):
        self.assertEqual(self.driver.title, TITLE)
        self.assertEqual(self.text("title"), TITLE)
        self.assertEqual(self.js("return Array.from(document.querySelectorAll('#albums option'), o => o.textContent)"),
                         ALBUMS)

    def test_album_scripts_are_json_of_the_records(self):
        # Read by Python's own JSON parser, not by our code: the index, then each album's photos.
        def payload(path, start, end):
            with open(os.path.join(self.disc, "viewer", path), encoding="ascii") as script:
                body = script.read().split("\n", 1)[1].strip()
            self.assertTrue(body.startswith(start) and body.endswith(end), body[:80])
            return json.loads(body[len(start):-len(end)])
        index = payload("albums.js", "var PictorvaleDisc = ", ";")
        # Each album with its first photo, asked for while the album's own script loads.
        self.assertEqual(index, {"title": TITLE, "albums": [dict({"title": t}, **({"first": p[0][0]} if p else {}))
                                                            for t, p in zip(ALBUMS, PHOTOS)]})
        for number, photos in enumerate(PHOTOS, 1):
            album = payload("albums/%d.js" % number, "PictorvaleAlbum(%d, " % number, ");")
            self.assertEqual([(p["image"], p["caption"], p["notes"]) for p in album], photos)
            # The date taken, from the photo's EXIF, where it has one.
            self.assertEqual([p.get("date") for p in album], [TAKEN.get(p["image"]) for p in album])
            for photo in album:
                self.assertEqual(photo["thumb"], photo["image"])
                self.assertEqual(photo["bytes"], os.path.getsize(os.path.join(self.disc, "Images", photo["image"])))

    def test_every_thumbnail_of_the_first_album_loads(self):
        widths = self.js("return Array.from(document.querySelectorAll('#thumbs img'), i => i.naturalWidth)")
        self.assertEqual(len(widths), 3)
        self.assertTrue(all(w > 0 for w in widths), widths)

    def test_markup_caption_is_text_and_notes_keep_their_line_break(self):
        self.assertEqual(self.current(), 0)
        self.assertEqual(self.text("caption"), MARKUP_CAPTION)
        self.assertEqual(self.js("return document.querySelectorAll('img[src=\"x\"], #caption *, #notes *').length"), 0)
        self.assertEqual(self.js("return document.getElementById('notes').innerText"), NOTES)
        self.assertEqual(self.text("file"), "sunrise.jpg \u2014 taken 2004-07-14 18:30:00")
        self.assertEqual(self.text("count"), "1 of 3")
        src, width = self.shown_image()
        self.assertGreater(width, 0)

    def test_names_with_url_characters_and_markup_everywhere(self):
        # The hostile part of the disc: "#%&" in a file name, markup in caption and notes.
        self.driver.get(self.url("#3/2"))
        self.wait_for_album()
        src, width = self.shown_image()
        self.assertEqual(src, "Images/" + urllib.parse.quote("100% & more #1.jpg", safe=""))
        self.assertGreater(width, 0)
        self.assertEqual(self.text("caption"), "</p><b>bold</b>")
        self.assertEqual(self.text("notes"), "<script>alert(2)</script>")
        self.assertEqual(self.text("file"), "100% & more #1.jpg")
        self.assertEqual(self.js("return document.querySelectorAll('b, #notes *, #caption *').length"), 0)
        self.assertEqual(self.js("return location.hash"), "#3/2")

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
        self.assertTrue(os.path.isfile(urllib.parse.unquote(save.get_attribute("href"))[len("file://"):]))

    def test_previous_next_and_the_count(self):
        previous, next_ = self.driver.find_element(By.ID, "previous"), self.driver.find_element(By.ID, "next")
        self.assertFalse(previous.is_enabled())
        for button, index, count in ((next_, 1, "2 of 3"), (next_, 2, "3 of 3"), (previous, 1, "2 of 3")):
            button.click()
            self.assertEqual((self.current(), self.text("count")), (index, count))
        next_.click()
        self.assertFalse(next_.is_enabled())

    def test_save_opens_the_original_and_says_how_to_keep_it(self):
        # No browser downloads from file://: the original opens in a tab of its own.
        save = self.driver.find_element(By.ID, "save")
        self.assertFalse(self.js("return arguments[0].hasAttribute('download')", save))
        home = self.driver.current_window_handle
        save.click()
        WebDriverWait(self.driver, 30).until(lambda d: len(d.window_handles) == 2)
        self.assertIn("Ctrl+S", self.text("saveHint"))
        self.assertTrue(self.driver.find_element(By.ID, "saveHint").is_displayed())
        other = [h for h in self.driver.window_handles if h != home][0]
        self.driver.switch_to.window(other)
        WebDriverWait(self.driver, 30).until(lambda d: d.current_url.endswith("/Images/sunrise.jpg"))
        self.driver.close()
        self.driver.switch_to.window(home)

    def test_mouse_choice_of_an_album_leaves_the_arrows_to_the_photos(self):
        self.choose_album(ALBUMS[2])
        self.wait_for_album()
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(self.js("return document.getElementById('albums').selectedIndex"), 2)
        self.assertEqual(self.current(), 1)

    def test_right_to_left_title_leaves_the_own_words_in_their_order(self):
        self.choose_album(ALBUMS[3])
        self.wait_for_album()
        self.driver.find_element(By.ID, "slideshow").click()
        self.assertEqual(self.text("showTitle"), "\u202eReversed Slide Show")
        # Laid out left to right, the page's own words come after the title, not before it.
        title, words = self.js("""var h = document.getElementById('showTitle'), range = document.createRange();
            range.selectNode(h.lastChild);
            return [h.firstChild.getBoundingClientRect().right, range.getBoundingClientRect().left];""")
        self.assertGreaterEqual(words, title - 1)

    def test_address_follows_the_photo_back_and_reload_keep_the_place(self):
        self.key(Keys.ARROW_RIGHT)
        self.assertEqual(self.js("return location.hash"), "#1/2")
        self.choose_album(ALBUMS[2])
        self.wait_for_album()
        self.assertEqual(self.js("return location.hash"), "#3/1")
        self.driver.find_elements(By.CSS_SELECTOR, "#thumbs .thumb")[1].click()
        self.assertEqual(self.js("return location.hash"), "#3/2")
        self.driver.back()
        WebDriverWait(self.driver, 30).until(lambda d: self.current() == 0)
        self.assertEqual(self.js("return location.hash"), "#3/1")
        self.driver.back()
        WebDriverWait(self.driver, 30).until(lambda d: self.current() == 1)
        self.assertEqual(self.js("return [location.hash, document.getElementById('albums').selectedIndex]"), ["#1/2", 0])
        self.driver.refresh()
        self.wait_for_album()
        self.assertEqual((self.current(), self.text("caption")), (1, "Blue water"))
        # A place that is not on the disc opens the first album.
        self.driver.get(self.url("#99/7"))
        self.wait_for_album()
        self.assertEqual((self.js("return document.getElementById('albums').selectedIndex"), self.current()), (0, 0))

    def test_grid_shows_the_album_and_a_choice_opens_the_photo(self):
        self.driver.find_element(By.ID, "grid").click()
        self.assertFalse(self.driver.find_element(By.ID, "view").is_displayed())
        lefts = self.js("return Array.from(document.querySelectorAll('#thumbs .thumb'), b => b.getBoundingClientRect().left)")
        self.assertGreater(len(set(lefts)), 1, lefts)  # side by side
        self.driver.find_elements(By.CSS_SELECTOR, "#thumbs .thumb")[2].click()
        self.assertTrue(self.driver.find_element(By.ID, "view").is_displayed())
        self.assertEqual(self.current(), 2)
        self.assertGreater(self.shown_image()[1], 0)

    def test_wheel_and_double_click_zoom(self):
        src, natural = self.shown_image()
        width = lambda: self.js("return document.getElementById('image').getBoundingClientRect().width")
        fitted = width()
        self.js("""var v = document.getElementById('view'), r = v.getBoundingClientRect();
                   v.dispatchEvent(new WheelEvent('wheel', {deltaY: -200, clientX: r.left + 10, clientY: r.top + 10,
                                                           bubbles: true, cancelable: true}));""")
        self.assertGreater(width(), fitted * 1.2)
        self.assertEqual(self.js("return document.getElementById('fit').getAttribute('aria-pressed')"), "false")
        self.driver.find_element(By.ID, "fit").click()
        self.double_click(self.driver.find_element(By.ID, "image"))
        self.assertEqual(round(width()), natural)
        self.double_click(self.driver.find_element(By.ID, "image"))
        self.assertAlmostEqual(width(), fitted, delta=1)

    def test_full_screen_and_back(self):
        self.driver.find_element(By.ID, "fullscreen").click()
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script(
            "return !!document.fullscreenElement || document.body.classList.contains('fullview')"))
        view = self.js("var r = document.getElementById('view').getBoundingClientRect(); return [r.width, r.height]")
        self.assertEqual(view, self.js("return [window.innerWidth, window.innerHeight]"))
        self.key(Keys.ESCAPE)
        self.js("if (document.fullscreenElement) document.exitFullscreen()")
        WebDriverWait(self.driver, 30).until(lambda d: d.execute_script(
            "return !document.fullscreenElement && !document.body.classList.contains('fullview')"))

    def test_slide_show_steps_on_its_timer_and_esc_leaves_it(self):
        self.driver.find_element(By.ID, "slideshow").click()
        self.assertEqual(self.js("return window.pvPendingTimers()"), [])
        self.driver.find_element(By.ID, "showStart").click()
        self.assertEqual(self.text("showCount"), "Image 1 of 3")
        self.assertEqual(self.text("showCaption"), MARKUP_CAPTION)
        self.assertEqual(self.js("return window.pvPendingTimers()"), [5000])
        # The next photo is loaded while this one is shown, so it is there the moment its turn comes.
        next_url = "/Images/" + urllib.parse.quote(ODD_NAME)
        WebDriverWait(self.driver, 30).until(lambda d: any(
            url.endswith(next_url) and kind == "done" for url, kind, rid in self.requests()))
        shown = self.js("""window.pvRunTimers(); var i = document.getElementById('showImage');
                           return [i.getAttribute('src'), i.complete, i.naturalWidth > 0, i.hidden];""")
        self.assertEqual(shown, ["Images/" + urllib.parse.quote(ODD_NAME), True, True, False])
        self.assertEqual(self.text("showCount"), "Image 2 of 3")
        self.key(Keys.ESCAPE)
        self.assertFalse(self.driver.find_element(By.ID, "show").is_displayed())
        self.assertEqual(self.js("return window.pvPendingTimers()"), [])

    def test_space_pauses_the_slide_show_home_and_end_move_it(self):
        self.driver.find_element(By.ID, "slideshow").click()
        self.key(" ")  # starts it
        self.assertEqual((self.text("showCount"), self.js("return window.pvPendingTimers()")), ("Image 1 of 3", [5000]))
        self.key(" ")
        self.assertEqual(self.js("return window.pvPendingTimers()"), [])
        self.assertTrue(self.driver.find_element(By.ID, "showPaused").is_displayed())
        self.key(Keys.END)
        self.assertEqual(self.text("showCount"), "Image 3 of 3")
        self.key(" ")
        self.assertEqual(self.js("return window.pvPendingTimers()"), [5000])
        self.assertFalse(self.driver.find_element(By.ID, "showPaused").is_displayed())
        self.key(Keys.HOME)
        self.assertEqual(self.text("showCount"), "Image 1 of 3")
        self.js("window.pvRunTimers()")
        self.assertEqual(self.text("showCount"), "Image 2 of 3")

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
        WebDriverWait(self.driver, 30).until(lambda d: self.js("return location.hash") == "#2")
        self.assertEqual(self.thumb_count(), 0)
        self.assertEqual(self.text("caption"), "")
        self.assertFalse(self.driver.find_element(By.ID, "image").is_displayed())
        self.assertFalse(self.driver.find_element(By.ID, "slideshow").is_enabled())
        self.key(Keys.ARROW_RIGHT)
        self.key(Keys.END)
        self.choose_album(ALBUMS[2])
        self.wait_for_album()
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
        tops = self.js("return Array.from(document.querySelectorAll('#thumbs .thumb'), b => b.getBoundingClientRect().top)")
        self.assertEqual(len(set(tops)), 1, tops)  # a sideways strip
        src, natural = self.shown_image()
        self.assertLessEqual(self.js("return document.getElementById('image').getBoundingClientRect().right"),
                             self.js("return window.innerWidth"))
        self.swipe(-150)
        self.assertEqual(self.current(), 1)
        self.swipe(150)
        self.assertEqual(self.current(), 0)
        self.swipe(30)  # too short to count
        self.assertEqual(self.current(), 0)

    # The desktop-only checks add nothing on the small screen.
    test_screenshot = None
    test_interval_in_steps_of_five_from_5_to_100 = None
    test_wheel_and_double_click_zoom = None
    test_album_scripts_are_json_of_the_records = None


class BigAlbum(Page):
    """One album of 5,000 photos: the page stays small and asks for what is on screen."""
    disc = property(lambda self: BIG_DISC)

    def setUp(self):
        if not BIG_DISC:
            self.skipTest("no big disc given (--big-iso or --big-folder)")
        super().setUp()

    def thumb_requests(self, events):
        """How many thumbnails were asked for, and the most at once."""
        asked, open_, most = 0, set(), 0
        for url, kind, rid in events:
            if "/Thumbs/" not in url:
                continue
            if kind == "sent":
                asked += 1
                open_.add(rid)
            else:
                open_.discard(rid)
            most = max(most, len(open_))
        return asked, most

    def test_first_photo_first_few_thumbnails_few_nodes(self):
        self.shown_image()
        events = self.requests()
        urls = [url for url, kind, rid in events if kind == "sent"]
        first_image = next(i for i, url in enumerate(urls) if "/Images/" in url)
        first_thumb = next(i for i, url in enumerate(urls) if "/Thumbs/" in url)
        self.assertLess(first_image, first_thumb)
        asked, most = self.thumb_requests(events)
        self.assertLessEqual(asked, 100)
        self.assertLessEqual(most, 100)
        self.assertLessEqual(self.nodes(), 1000)
        self.assertEqual(self.text("count"), "1 of 5000")

    def test_scrolling_and_the_grid_keep_the_page_small(self):
        self.requests()
        for where in ("2000 * 115", "5000 * 115"):
            self.js("document.getElementById('thumbs').scrollTop = %s" % where)
            self.wait_for_album()
            self.assertLessEqual(self.nodes(), 1000)
        self.driver.find_element(By.ID, "grid").click()
        self.wait_for_album()
        for fraction in (0.25, 0.5, 1):
            self.js("var t = document.getElementById('thumbs'); t.scrollTop = t.scrollHeight * %s" % fraction)
            self.wait_for_album()
            self.assertLessEqual(self.nodes(), 1000)
        asked, most = self.thumb_requests(self.requests())
        self.assertLessEqual(most, 100)
        self.assertLess(asked, 1000)
        # The last photo of the grid is there, and opens.
        self.driver.find_element(By.CSS_SELECTOR, '#thumbs .thumb[data-index="4999"]').click()
        self.assertEqual(self.text("count"), "5000 of 5000")

    def test_the_place_survives_a_reload(self):
        self.key(Keys.END)
        self.key(Keys.ARROW_LEFT)
        self.assertEqual(self.js("return location.hash"), "#1/4999")
        self.driver.refresh()
        self.wait_for_album()
        self.assertEqual((self.current(), self.text("count")), (4998, "4999 of 5000"))
        self.assertGreater(self.shown_image()[1], 0)


# What the Firefox test pages run before the viewer: the fake timers, a record of every file the
# page asks for (an image's or script's source set, then loaded, failed or dropped), and of every
# error, console warning and blocked load, as Chromium's logs give them.
PAGE_RECORDER = """
(function () {
  var events = [], problems = [], pending = new Map(), watched = new WeakSet(), next = 1;
  window.pvRequests = function () { var e = events; events = []; return e; };
  window.pvProblems = function () { var p = problems; problems = []; return p; };
  function finish(element, kind) {
    var request = pending.get(element);
    if (!request) return;
    pending.delete(element);
    events.push([request.url, kind, request.id]);
    if (kind === 'failed' && request.loading) problems.push('cannot load ' + request.url);
  }
  function started(element, url) {
    finish(element, 'dropped');
    pending.set(element, { url: url, id: next, loading: true });
    events.push([url, 'sent', next++]);
    if (watched.has(element)) return;
    watched.add(element);
    element.addEventListener('load', function () { finish(element, 'done'); });
    element.addEventListener('error', function () { finish(element, 'failed'); });
  }
  [HTMLImageElement, HTMLScriptElement].forEach(function (type) {
    var src = Object.getOwnPropertyDescriptor(type.prototype, 'src');
    Object.defineProperty(type.prototype, 'src', {
      configurable: true, enumerable: src.enumerable, get: src.get,
      set: function (value) { src.set.call(this, value); started(this, src.get.call(this)); }
    });
  });
  var removeAttribute = Element.prototype.removeAttribute;
  Element.prototype.removeAttribute = function (name) {
    removeAttribute.call(this, name);
    if (String(name).toLowerCase() === 'src') finish(this, 'dropped');
  };
  window.addEventListener('error', function (event) { if (event.message) problems.push('error: ' + event.message); });
  window.addEventListener('unhandledrejection', function (event) { problems.push('unhandled: ' + event.reason); });
  document.addEventListener('securitypolicyviolation', function (event) {
    problems.push('blocked by the content security policy: ' + event.blockedURI + ' (' + event.violatedDirective + ')');
  });
  ['error', 'warn'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      problems.push(level + ': ' + Array.prototype.join.call(arguments, ' '));
      return original.apply(console, arguments);
    };
  });
})();
"""


def firefox_disc(disc):
    """The disc seen through links in a folder of its own, whose index.html runs the test's
    script first: Firefox has no way to add one to a page before the page's scripts run."""
    if disc in FIREFOX_DISCS:
        return FIREFOX_DISCS[disc]
    folder = FIREFOX_DISCS[disc] = os.path.join(WORK, "firefox-%d" % len(FIREFOX_DISCS))
    os.makedirs(folder)
    for name in os.listdir(disc):
        if name != "index.html":
            os.symlink(os.path.join(disc, name), os.path.join(folder, name))
    with open(os.path.join(disc, "index.html"), encoding="utf-8") as page:
        html = page.read()
    html, found = re.subn(r"(</title>)", r'\1\n<script src="pvtest.js"></script>', html, count=1)
    if not found:
        raise RuntimeError("index.html has no title element")
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as page:
        page.write(html)
    with open(os.path.join(folder, "pvtest.js"), "w", encoding="utf-8") as script:
        script.write(FAKE_TIMERS + PAGE_RECORDER)
    return folder


class InFirefox:
    """The same checks in Firefox: put before a test class of Page."""

    @classmethod
    def setUpClass(cls):
        cls.driver = Firefox(cls.width, cls.height)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def url(self, place=""):
        return disc_url(firefox_disc(self.disc), place)

    def requests(self):
        return [tuple(event) for event in self.js("return window.pvRequests ? window.pvRequests() : []")]

    def assertConsoleClean(self):
        self.assertEqual(self.js("return window.pvProblems ? window.pvProblems() : []"), [])

    def assertNoAlert(self):
        try:
            text = self.driver.switch_to.alert_text()
        except NoSuchAlert:
            return
        self.fail("the page raised an alert: " + text)

    def double_click(self, element):
        self.driver.double_click(element)

    def swipe(self, dx):
        y = self.js("var r = document.getElementById('view').getBoundingClientRect(); return r.top + r.height / 2")
        self.driver.swipe(200, y, dx)

    test_screenshot = None


class FirefoxViewer(InFirefox, Viewer):
    pass


class FirefoxPhone(InFirefox, Phone):
    pass


class FirefoxBigAlbum(InFirefox, BigAlbum):
    pass


def extract(iso, folder):
    # libarchive reads the Joliet names, as Windows and macOS show them.
    os.makedirs(folder)
    subprocess.run(["bsdtar", "-xf", iso, "-C", folder], check=True)
    return folder


def main():
    global DISC, BIG_DISC, SCREENSHOT, WORK
    parser = argparse.ArgumentParser()
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--iso")
    source.add_argument("--folder")
    big = parser.add_mutually_exclusive_group()
    big.add_argument("--big-iso")
    big.add_argument("--big-folder")
    parser.add_argument("--screenshot")
    args, rest = parser.parse_known_args()
    SCREENSHOT = args.screenshot and os.path.abspath(args.screenshot)
    with tempfile.TemporaryDirectory(prefix="pv-disc-") as extracted:
        WORK = extracted
        DISC = extract(args.iso, os.path.join(extracted, "disc")) if args.iso else os.path.abspath(args.folder)
        if args.big_iso:
            BIG_DISC = extract(args.big_iso, os.path.join(extracted, "big"))
        elif args.big_folder:
            BIG_DISC = os.path.abspath(args.big_folder)
        result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
