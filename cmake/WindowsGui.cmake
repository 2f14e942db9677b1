# The organizer and the viewer for 64-bit Windows (make windows-gui): cross-built with
# cmake/mingw-w64-x86_64-shared.cmake against Qt, libjpeg-turbo, libexif and libpng as
# scripts/windows-deps.sh builds them from Debian's sources. Left out of this build: photos in
# HEIC, WebP and TIFF (PNG stays), the scanner (SANE has no Windows port) and QtSvg, whose
# sources the mirror does not serve: the icons are drawn to PNG at build time instead.
include(${CMAKE_CURRENT_LIST_DIR}/GoogleTest.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Wine.cmake)
find_package(Qt6 REQUIRED COMPONENTS Test)
pkg_check_modules(PHOTOKINDS REQUIRED IMPORTED_TARGET libpng)
# libpng is linked in, and with it MinGW's zlib (its static one: no zlib1.dll to ship).
find_library(PV_STATIC_ZLIB NAMES libz.a REQUIRED)
target_link_libraries(PkgConfig::PHOTOKINDS INTERFACE ${PV_STATIC_ZLIB})
set(PV_TEST_FOLDERS windows)
# Smaller programs, on the disc above all.
string(APPEND CMAKE_EXE_LINKER_FLAGS_RELEASE " -s")

# What the programs load at run time, copied beside them: Qt's DLLs, the plugins for the
# window system and the widget style, and MinGW's C++ runtime, stripped (the runtime alone
# holds 23 MB of symbols). The viewer's folder "Resources" gets its own copies, which every
# disc carries; the test programs' Qt DLL and the offscreen window system stay in bin.
function(pv_runtime_file source subfolder)
  cmake_parse_arguments(ARG "WITH_VIEWER" "" "" ${ARGN})
  get_filename_component(name ${source} NAME)
  set(folders ${CMAKE_BINARY_DIR}/bin)
  if(ARG_WITH_VIEWER)
    list(APPEND folders ${CMAKE_BINARY_DIR}/bin/Resources)
  endif()
  foreach(folder IN LISTS folders)
    set(copy ${folder}/${subfolder}${name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${subfolder}
      COMMAND ${CMAKE_OBJCOPY} --strip-unneeded ${source} ${copy}
      DEPENDS ${source} VERBATIM)
    set_property(GLOBAL APPEND PROPERTY PV_RUNTIME_FILES ${copy})
  endforeach()
endfunction()

function(pv_qt_runtime_file target subfolder)
  get_target_property(source ${target} IMPORTED_LOCATION_RELEASE)
  if(NOT source)
    get_target_property(source ${target} IMPORTED_LOCATION)
  endif()
  pv_runtime_file(${source} "${subfolder}" ${ARGN})
endfunction()

foreach(library Core Gui Widgets)
  pv_qt_runtime_file(Qt6::${library} "" WITH_VIEWER)
endforeach()
pv_qt_runtime_file(Qt6::QWindowsIntegrationPlugin platforms/ WITH_VIEWER)
pv_qt_runtime_file(Qt6::QWindowsVistaStylePlugin styles/ WITH_VIEWER)
pv_qt_runtime_file(Qt6::Test "")
pv_qt_runtime_file(Qt6::QOffscreenIntegrationPlugin platforms/)
foreach(library libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
    OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(source ${source} REALPATH)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "MinGW's ${library} is missing")
  endif()
  pv_runtime_file(${source} "" WITH_VIEWER)
endforeach()
get_property(runtime GLOBAL PROPERTY PV_RUNTIME_FILES)
add_custom_target(windows_runtime ALL DEPENDS ${runtime})
