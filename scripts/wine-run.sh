#!/bin/sh
# Runs one Windows program under Wine (CTest's emulator for the Windows build). The prefix's
# server and services are kept a minute after the last program: starting them takes seconds,
# which every test would pay. They start here, away from the test's output: CTest reads that
# until every process holding it has ended, and they would hold it for their whole life.
if wineserver -p60 </dev/null >/dev/null 2>&1; then
  wine wineboot </dev/null >/dev/null 2>&1
fi
exec wine "$@"
