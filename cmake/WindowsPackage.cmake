# The Windows programs as one folder that runs as it is, packed into one zip file by
# `cpack -G ZIP`: pvdesk.exe and pvdisc.exe with Qt, its plugins and the C++ runtime beside them,
# the help, and "Resources" with Albumscope.exe, its own copy of that runtime and the web viewer.
set_target_properties(pvdesk Albumscope PROPERTIES WIN32_EXECUTABLE ON)
foreach(program pvdesk Albumscope pvdisc)
  add_dependencies(${program} windows_runtime)
endforeach()

# Packing builds the programs only, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS pvdesk pvdisc RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/ DESTINATION . FILES_MATCHING PATTERN "*.dll"
  PATTERN Qt6Test.dll EXCLUDE PATTERN qoffscreen.dll EXCLUDE PATTERN Resources EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/Resources DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/organizer/help DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Pictorvale)
set(CPACK_PACKAGE_VENDOR "The Pictorvale developers")
set(CPACK_PACKAGE_FILE_NAME Pictorvale-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
