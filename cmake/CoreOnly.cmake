# The core-only build: no Qt. GoogleTest comes from the system, or is built from Debian's
# sources (package googletest) where the target has none, as in the Windows cross build.
# Imaging joins only where the target has libjpeg-turbo and the photo libraries.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  set(PV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
find_package(JPEG QUIET)
pkg_check_modules(EXIF QUIET IMPORTED_TARGET libexif)
pkg_check_modules(TURBOJPEG QUIET IMPORTED_TARGET libturbojpeg)
pkg_check_modules(PHOTOKINDS QUIET IMPORTED_TARGET libheif libpng libwebp libwebpdemux libtiff-4)
set(PV_FOLDERS platform model)
if(JPEG_FOUND AND EXIF_FOUND AND TURBOJPEG_FOUND AND PHOTOKINDS_FOUND)
  list(APPEND PV_FOLDERS imaging)
endif()
list(APPEND PV_FOLDERS iso device emulator burner tools)

# Windows programs built elsewhere run their tests under Wine: a prefix of their own in the
# build tree, no ASPI library (Wine's would answer for drives the tests know nothing of) and
# a fixed time zone. UTC, because the C runtime reads TZ in a form of its own (as the tests'
# mktime does), while the program takes the zone from the system, which Wine takes from TZ.
if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(PV_WINESERVER NAMES wineserver REQUIRED)
  set(PV_WINE ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
      WINEDLLOVERRIDES=wnaspi32=d WINEDEBUG=-all TZ=UTC ${PV_WINE})
endif()
