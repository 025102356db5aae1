set(AREA_LINKS storvella_host_lib)

# The Windows road must at least build here: cross-compile host/win/ with MinGW.
if(NOT WIN32)
  add_test(NAME host_win_mingw_build
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/host_win_mingw -P ${CMAKE_SOURCE_DIR}/host/win/mingw_check.cmake)
  set_tests_properties(host_win_mingw_build PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endif()
