#!/bin/sh
# Runs one Windows program under Wine (CTest's emulator for the Windows build). The prefix's
# server is kept a minute after its last program: starting it and the prefix's services takes
# seconds, which every test would pay.
wineserver -p60 2>/dev/null
exec wine "$@"
