#!/bin/sh
# Makes the README's screenshots again, from the real windows drawn offscreen, into docs/.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default build/test, as `make test` leaves it)
set -eu
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/test}")
docs=$PWD/docs
export QT_QPA_PLATFORM=offscreen PICTORVALE_EMULATED_TIME_SCALE=0
export HOME="$build/test-home" XDG_CONFIG_HOME="$build/test-home/config"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

# Each window is drawn by the test that shows it; PV_SCREENSHOT tells the test where to save it.
shot() {
  PV_SCREENSHOT="$docs/$1" "$build/bin/$2" --gtest_filter="$3" --gtest_brief=1
  echo "docs/$1"
}
shot pvdesk.png test_organizer ScreenshotTest.MainWindowShowsAlbumsAndAPhoto
shot grid.png test_organizer ScreenshotTest.GridShowsTheAlbumsThumbnails
shot batchprogress.png test_organizer ScreenshotTest.BatchProgressShowsTheCountTheFileInHandAndCancel
shot albumscope.png test_viewer ScreenshotTest.ViewerShowsAnAlbumOfADisc
shot cdwindow.png test_cdcreate CDForm.BarFollowsTheWriteAsItGoes

# The web viewer in headless Chromium, over a disc image made by the disc engine.
"$build/bin/make_webviewer_disc" "$build/bin/Resources/Albumscope" "$build/webviewer-disc"
/usr/bin/python3 tests/webviewer/browser_test.py --iso "$build/webviewer-disc/disc.iso" --screenshot "$docs/webviewer.png"
echo docs/webviewer.png

# pvdesk.exe under Wine, when `make windows-gui-test` has built it and written its collection.
windows=$PWD/build/windows-gui
if [ -d "$windows/windows-test/collection" ]; then
  PV_SCREENSHOT="$docs/pvdesk-windows.png" scripts/windows-pvdesk.sh "$windows" "$windows/windows-test/collection" >/dev/null
  echo docs/pvdesk-windows.png
fi
