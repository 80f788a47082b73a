# The Windows program's zip (cpack -G ZIP in a build with the toolchain of
# cmake/toolchains/x86_64-w64-mingw32.cmake): realbits.exe at its top, with the README, the
# licence and the manual page as plain text with CR LF line ends (realbits.txt), which any Windows
# editor opens.
if(NOT WIN32)
  return()
endif()
set(CMAKE_INSTALL_BINDIR . CACHE PATH "User executables")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

find_program(REALBITS_GROFF groff)
if(NOT REALBITS_GROFF)
  message(FATAL_ERROR "groff is needed for the manual page of the Windows zip (Debian: groff-base)")
endif()
set(realbits_manual_text ${PROJECT_BINARY_DIR}/realbits.txt)
add_custom_command(
  OUTPUT ${realbits_manual_text}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${REALBITS_GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/doc/realbits.1
          -DTEXT=${realbits_manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/realbits.1 ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
  COMMENT "The manual page as text")
add_custom_target(realbits_manual_text ALL DEPENDS ${realbits_manual_text})
install(FILES ${realbits_manual_text} DESTINATION .)
