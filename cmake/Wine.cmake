# Windows programs built elsewhere run their tests under Wine: a prefix of their own in the
# build tree, no ASPI library (Wine's would answer for drives the tests know nothing of) and
# a fixed time zone. UTC, because the C runtime reads TZ in a form of its own (as the tests'
# mktime does), while the program takes the zone from the system, which Wine takes from TZ.
if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(PV_WINESERVER NAMES wineserver REQUIRED)
  set(PV_WINE ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
  set(PV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${PV_WINEPREFIX}
      WINEDLLOVERRIDES=wnaspi32=d WINEDEBUG=-all TZ=UTC ${PV_WINE})
endif()
