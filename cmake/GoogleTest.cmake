# GoogleTest from the system, or built from Debian's sources (package googletest) where the
# target has none, as in the Windows cross builds.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  set(PV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
