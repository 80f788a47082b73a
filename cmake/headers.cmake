# The headers a library shows: each library's include folder is a folder of the build that holds
# links to its own public headers only, so that a library sees the headers of the libraries it
# links and nothing else of the source tree (its own private headers in a second folder, for its
# own sources). Includes keep their paths from the top of the tree ("textio/layout.h").
#
#   realbits_headers(TARGET PUBLIC header... [PRIVATE header...])
#
# The headers are named from the top of the tree and may be patterns ("report/*.h").
function(realbits_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE")
  foreach(scope PUBLIC PRIVATE)
    set(root ${PROJECT_BINARY_DIR}/headers/${target}/${scope})
    file(REMOVE_RECURSE ${root})
    foreach(pattern ${arg_${scope}})
      file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
           ${PROJECT_SOURCE_DIR}/${pattern})
      if(NOT headers)
        message(FATAL_ERROR "${target}: no header ${pattern}")
      endif()
      foreach(header ${headers})
        get_filename_component(folder ${root}/${header} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
      endforeach()
    endforeach()
    file(MAKE_DIRECTORY ${root})
  endforeach()
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/headers/${target}/PUBLIC
                                       PRIVATE ${PROJECT_BINARY_DIR}/headers/${target}/PRIVATE)
endfunction()
