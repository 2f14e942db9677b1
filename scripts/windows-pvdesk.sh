#!/usr/bin/env bash
# Starts pvdesk.exe under Wine, from the zip that `make windows-gui` packs (unpacked into a
# folder of its own: it must run as it is), on the collection COLLECTION, and closes it as a
# user would. Its album files must be unchanged afterwards, and the window settings stored.
# With PV_SCREENSHOT set, the screen with the window on it is saved there as PNG.
#   scripts/windows-pvdesk.sh BUILD_DIR COLLECTION
# Runs on the X server of DISPLAY, or on one of its own when there is none.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"; fi
build=$(realpath "$1") collection=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES=wnaspi32=d TZ=UTC
wine="$here/wine-run.sh"

zip=$(ls "$build"/Pictorvale-*-windows-x64.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || { echo "no Pictorvale zip in $build (make windows-gui packs it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
7zz x -bd -o"$work" "$zip" >/dev/null
program=$(ls -d "$work"/Pictorvale-*/)pvdesk.exe

sha256sum "$collection"/Albums/*.alb >"$work/albums.sum"
"$wine" reg delete 'HKCU\Software\Pictorvale' /f >/dev/null 2>&1 || true
"$wine" reg add 'HKCU\Software\Pictorvale\Prefs' /v BaseDir /t REG_SZ /d "$(winepath -w "$collection")\\" /f >/dev/null

"$wine" "$program" >"$work/pvdesk.log" 2>&1 &
pvdesk=$!
for _ in $(seq 120); do
  xwininfo -root -tree | grep -q '"Pictorvale' && break
  kill -0 "$pvdesk" 2>/dev/null || { echo "pvdesk.exe ended at once:"; cat "$work/pvdesk.log"; exit 1; }
  sleep 0.5
done
xwininfo -root -tree | grep -q '"Pictorvale' || { echo "pvdesk.exe showed no window in 60 s"; exit 1; }
sleep 2
if [ -n "${PV_SCREENSHOT:-}" ]; then
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$PV_SCREENSHOT"
  echo "$PV_SCREENSHOT"
fi

# Closed by its window's close message, as the title bar's close button does.
"$wine" taskkill /im pvdesk.exe >/dev/null
for _ in $(seq 60); do kill -0 "$pvdesk" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$pvdesk" 2>/dev/null; then
  echo "pvdesk.exe did not close"
  "$wine" taskkill /f /im pvdesk.exe >/dev/null || true
  exit 1
fi
wait "$pvdesk" || { echo "pvdesk.exe ended with status $?:"; cat "$work/pvdesk.log"; exit 1; }
sha256sum --quiet -c "$work/albums.sum" || { echo "pvdesk.exe changed the album files"; exit 1; }
"$wine" reg query 'HKCU\Software\Pictorvale\Window\MainWindow' /v AlbumWidth >/dev/null ||
  { echo "pvdesk.exe stored no window settings when it closed"; exit 1; }
echo "pvdesk.exe started on $collection and closed; its album files are unchanged"
