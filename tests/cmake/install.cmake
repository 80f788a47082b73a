# The manual page renders without a warning, and an installation into a fresh prefix holds the
# program and its manual page and runs a dialogue.
find_program(GROFF groff)
if(GROFF)
  add_test(NAME manual_page_renders_cleanly
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-manual-page ${GROFF}
                   ${PROJECT_BINARY_DIR}/realbits.1)
  set_tests_properties(manual_page_renders_cleanly PROPERTIES LABELS doc)
endif()
add_test(NAME install_into_prefix
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-install ${CMAKE_COMMAND}
                 ${PROJECT_BINARY_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(install_into_prefix PROPERTIES LABELS install)
