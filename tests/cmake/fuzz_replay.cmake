# The seed inputs of every fuzzer, replayed without libFuzzer by each build (any compiler, any
# target, the sanitizers build included).
file(GLOB FUZZER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzzer.cpp)
foreach(source ${FUZZER_SOURCES})
  get_filename_component(fuzzer ${source} NAME_WE)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/fuzz/corpus/${fuzzer})
    continue()
  endif()
  add_executable(${fuzzer}_replay ${source} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${fuzzer}_replay PRIVATE realbits_dialogue realbits_explain
                        realbits_memory_system)
  add_test(NAME ${fuzzer}_seeds_replay
           COMMAND ${fuzzer}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${fuzzer})
  set_tests_properties(${fuzzer}_seeds_replay PROPERTIES LABELS fuzz)
endforeach()
