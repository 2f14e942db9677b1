# Cross build for 64-bit Windows with Debian's MinGW-w64, for programs without Qt:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DPV_CORE_ONLY=ON
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-shared.cmake)

# The C++ runtime and the threads library linked in: each .exe runs on its own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
