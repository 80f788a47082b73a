# The manual page renders without a warning and quotes the program's texts whole (and the README's
# glossary shows them), and an installation into a fresh prefix holds the program, its manual page
# and the package's files and runs a dialogue.
find_program(GROFF groff)
find_program(COL col)
if(NOT GROFF OR NOT COL)
  message(STATUS "groff or col not found: the manual page is not checked")
else()
  add_test(NAME manual_page_renders_cleanly
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-manual-page ${GROFF}
                   ${PROJECT_SOURCE_DIR}/doc/realbits.1 ${PROJECT_VERSION}
                   ${PROJECT_SOURCE_DIR}/README.md)
  set_tests_properties(manual_page_renders_cleanly PROPERTIES LABELS doc)
endif()
add_test(NAME install_into_prefix
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-install ${CMAKE_COMMAND}
                 ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(install_into_prefix PROPERTIES LABELS install)
# The package's changelog starts with an entry for this version.
add_test(NAME changelog_names_the_version
         COMMAND grep -q "^realbits (${PROJECT_VERSION}) "
                 ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_tests_properties(changelog_names_the_version PROPERTIES LABELS install)
