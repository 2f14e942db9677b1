# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX threads variant, which
# std::thread needs), its C and C++ runtime as DLLs. Programs that load Qt's DLLs use this one:
# Qt brings the runtime DLLs, and a second runtime linked into the .exe would not share its
# heap, its exceptions or its threads with them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries built for MinGW elsewhere (scripts/windows-deps.sh) join the root through
# PV_MINGW_PREFIXES; the variable is handed on to CMake's own test builds.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${PV_MINGW_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PV_MINGW_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not offer the build machine's libraries.
set(pkgconfig_dirs /usr/x86_64-w64-mingw32/lib/pkgconfig)
foreach(prefix IN LISTS PV_MINGW_PREFIXES)
  list(APPEND pkgconfig_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pkgconfig_dirs "${pkgconfig_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} ${pkgconfig_dirs})
