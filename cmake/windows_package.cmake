# The Windows program's zip (cpack -G ZIP in a build with the toolchain of
# cmake/toolchains/x86_64-w64-mingw32.cmake): realbits.exe at its top, with the README and the
# licence.
if(NOT WIN32)
  return()
endif()
set(CMAKE_INSTALL_BINDIR . CACHE PATH "User executables")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()
