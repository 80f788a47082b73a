# Renders the manual page PAGE with GROFF as plain text (no bold, underline or overstriking) and
# writes it to TEXT with CR LF line ends:
#   cmake -DGROFF=... -DPAGE=... -DTEXT=... -P manual_text.cmake
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE problems RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT problems STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE}: ${problems}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
