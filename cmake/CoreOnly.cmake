# The core-only build: no Qt. Imaging joins only where the target has libjpeg-turbo and the
# photo libraries.
include(${CMAKE_CURRENT_LIST_DIR}/GoogleTest.cmake)
find_package(JPEG QUIET)
pkg_check_modules(EXIF QUIET IMPORTED_TARGET libexif)
pkg_check_modules(TURBOJPEG QUIET IMPORTED_TARGET libturbojpeg)
pkg_check_modules(PHOTOKINDS QUIET IMPORTED_TARGET libheif libpng libwebp libwebpdemux libtiff-4)
set(PV_FOLDERS platform model)
if(JPEG_FOUND AND EXIF_FOUND AND TURBOJPEG_FOUND AND PHOTOKINDS_FOUND)
  list(APPEND PV_FOLDERS imaging)
endif()
list(APPEND PV_FOLDERS iso device emulator burner tools)
set(PV_TEST_FOLDERS ${PV_FOLDERS})

include(${CMAKE_CURRENT_LIST_DIR}/Wine.cmake)
