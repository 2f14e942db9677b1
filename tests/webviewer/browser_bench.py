#!/usr/bin/python3
"""Benchmark of the web viewer on big discs, in headless Chromium on a phone-sized window with
the CPU slowed down 4 times, opened from file:// as a recipient opens it.

Usage: browser_bench.py --make-disc MAKE_WEBVIEWER_DISC --viewer ALBUMSCOPE [--work FOLDER]
(a work folder is kept, and the discs in it are used again on the next run)

Makes two discs with the test's disc maker: 250 albums of 24,940 photos (the first of 100,
the second of 5,000), and one album of 1,000 photos whose thumbnails are 2048 x 2048 pixels in
the collection (the disc carries them shrunk to the organizer's thumbnail size).
Prints each figure beside its budget:
  first photo of the first album visible          <= 1 s  (median of 5 loads)
  first photo after switching to 5,000 photos      <= 1 s
  thumbnail requests in flight at once             <= about 100
  page nodes, any album, strip or grid             <= 1,000
  renderer memory, 1,000 thumbnails of 2048^2      <= 300 MB
Exits 1 when a figure is over its budget.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import disc_url, extract, start_browser  # noqa: E402

from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

# Notes the time of the first frame that shows a photo, for the page's own clock. The test is made
# when the page changes or loads a file, not on every frame: asking for a frame all the time would
# itself slow the page down.
WATCH = """
(function () {
  var watches = [];
  function look() {
    watches = watches.filter(function (watch) {
      if (!watch.test()) return true;
      requestAnimationFrame(function () { window[watch.name] = performance.now(); });
      return false;
    });
  }
  window.pvWatch = function (name, test) {
    watches.push({ name: name, test: test });
    look();
  };
  new MutationObserver(look).observe(document, { attributes: true, childList: true, subtree: true });
  document.addEventListener('load', look, true);
  pvWatch('pvFirstPhoto', function () {
    var i = document.getElementById('image');
    return i && i.complete && i.naturalWidth > 0 && !i.hidden;
  });
})();
"""


class Bench:
    def __init__(self, width=390, height=844, slowdown=4):
        self.driver, self.profile = start_browser(width, height, True)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
        self.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": slowdown})
        self.js = self.driver.execute_script

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, True)

    def wait(self, condition, seconds=120):
        WebDriverWait(self.driver, seconds, poll_frequency=0.2).until(lambda d: self.js(condition))

    def flight(self):
        """The most thumbnail requests open at once since the last call, and how many were sent."""
        sent, open_, most, ids = 0, 0, 0, set()
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            params = message.get("params", {})
            if message["method"] == "Network.requestWillBeSent" and "/Thumbs/" in params["request"]["url"]:
                ids.add(params["requestId"])
                sent, open_ = sent + 1, open_ + 1
            elif message["method"] in ("Network.loadingFinished", "Network.loadingFailed") and params["requestId"] in ids:
                open_ -= 1
            most = max(most, open_)
        return most, sent

    def nodes(self):
        return self.js("return document.getElementsByTagName('*').length")

    def renderer_mb(self):
        """The proportional set size of this browser's renderer processes."""
        total = 0
        for pid in os.listdir("/proc"):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmdline = f.read().decode(errors="replace")
                if "--type=renderer" not in cmdline or self.profile not in cmdline:
                    continue
                with open("/proc/%s/smaps_rollup" % pid) as f:
                    total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            except (OSError, ValueError):
                continue
        return total / 1024

    def scroll_through(self, steps=20):
        """Scrolls the thumbnails from start to end; the most page nodes on the way."""
        most = 0
        for step in range(steps + 1):
            self.js("""var t = document.getElementById('thumbs');
                       t.scrollTop = (t.scrollHeight - t.clientHeight) * %f;
                       t.scrollLeft = (t.scrollWidth - t.clientWidth) * %f;""" % (step / steps, step / steps))
            self.wait("return Array.from(document.querySelectorAll('#thumbs img')).every(i => i.getAttribute('src') && "
                      "i.complete && !i.classList.contains('pending'))", 600)
            most = max(most, self.nodes())
        return most


def first_photo(disc, runs=5):
    """Seconds to the first photo: the median of several loads, each in a fresh browser, and the
    fastest and slowest (a machine busy with other work scatters single figures widely)."""
    times = []
    for _ in range(runs):
        bench = Bench()
        try:
            bench.driver.get("about:blank")
            bench.driver.get(disc_url(disc))
            bench.wait("return window.pvFirstPhoto !== undefined")
            times.append(bench.js("return window.pvFirstPhoto") / 1000)
        finally:
            bench.close()
    return statistics.median(times), min(times), max(times)


def figures_of_the_big_collection(disc):
    first, fastest, slowest = first_photo(disc)
    bench = Bench()
    try:
        bench.driver.get("about:blank")
        bench.driver.get_log("performance")
        bench.driver.get(disc_url(disc))
        bench.wait("return window.pvFirstPhoto !== undefined")
        nodes = [bench.nodes()]
        flight = [bench.flight()[0]]

        start = bench.js("""pvWatch('pvSwitched', function () {
                              var i = document.getElementById('image');
                              return i.complete && !i.hidden && /p101\\.jpg$/.test(i.src);
                            });
                            var s = document.getElementById('albums'), t = performance.now();
                            s.selectedIndex = 1; s.dispatchEvent(new Event('change'));
                            return t;""")
        bench.wait("return window.pvSwitched !== undefined")
        switched = (bench.js("return window.pvSwitched") - start) / 1000
        bench.wait("return Array.from(document.querySelectorAll('#thumbs img')).every(i => i.getAttribute('src') && i.complete)")
        nodes.append(bench.nodes())
        most, sent = bench.flight()
        flight.append(most)
        nodes.append(bench.scroll_through())
        flight.append(bench.flight()[0])
        bench.js("document.getElementById('grid').click()")
        nodes.append(bench.scroll_through())
        flight.append(bench.flight()[0])
        return {"first": first, "first_range": (fastest, slowest), "switch": switched, "flight": max(flight),
                "sent_on_switch": sent, "nodes": max(nodes)}
    finally:
        bench.close()


def memory_with_big_thumbnails(disc):
    # Memory, not speed: at full speed, so the decoding of 1,000 big thumbnails takes minutes, not ten.
    bench = Bench(1280, 800, slowdown=1)
    try:
        bench.driver.get(disc_url(disc))
        bench.wait("return window.pvFirstPhoto !== undefined")
        bench.js("document.getElementById('grid').click()")
        bench.scroll_through(40)
        time.sleep(2)
        return {"memory": bench.renderer_mb(), "nodes": bench.nodes()}
    finally:
        bench.close()


def make_disc(maker, viewer, folder, *args):
    """The disc, extracted; one a kept work folder already holds is used again."""
    extracted = os.path.join(folder, "extracted")
    if os.path.isdir(extracted):
        return extracted
    subprocess.run([maker, viewer, folder, "--big"] + list(args), check=True)
    return extract(os.path.join(folder, "disc.iso"), extracted)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--make-disc", required=True)
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="pv-bench-")
    try:
        collection = make_disc(args.make_disc, args.viewer, os.path.join(work, "collection"), "100,5000,80x248")
        figures = figures_of_the_big_collection(collection)
        thumbs = make_disc(args.make_disc, args.viewer, os.path.join(work, "thumbs"), "1000", "2048")
        figures.update({"thumb_" + k: v for k, v in memory_with_big_thumbnails(thumbs).items()})
    finally:
        if not args.work:
            shutil.rmtree(work, True)
    rows = [
        ("first photo of the first album (s, median), CPU 4x slower", figures["first"], 1.0),
        ("first photo after switching to 5,000 photos (s)", figures["switch"], 1.0),
        ("thumbnail requests in flight at once", figures["flight"], 100),
        ("page nodes, any album, strip or grid", max(figures["nodes"], figures["thumb_nodes"]), 1000),
        ("renderer memory with 1,000 thumbnails of 2048^2 (MB)", figures["thumb_memory"], 300),
    ]
    over = False
    for name, value, budget in rows:
        over |= value > budget
        print("%-56s %10.2f   budget %g%s" % (name, value, budget, "   OVER" if value > budget else ""))
    print("%-56s %4.2f to %4.2f" % ("first photo of the first album, fastest and slowest (s)", *figures["first_range"]))
    print("%-56s %10d" % ("thumbnails asked for when the 5,000 photos opened", figures["sent_on_switch"]))
    sys.exit(1 if over else 0)


if __name__ == "__main__":
    main()
