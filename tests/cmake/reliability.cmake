# The terminal tests start the program on a pseudo-terminal (openpty), which older C libraries
# keep in libutil.
if(TARGET realbits_e2e_tests)
  find_library(REALBITS_UTIL_LIBRARY util)
  if(REALBITS_UTIL_LIBRARY)
    target_link_libraries(realbits_e2e_tests PRIVATE ${REALBITS_UTIL_LIBRARY})
  endif()
endif()
