# The host tests load the real application library from the build's data folder.
add_library(storvella_host_test_app INTERFACE)
target_compile_definitions(storvella_host_test_app INTERFACE STORVELLA_TEST_APP_DIR="${CMAKE_BINARY_DIR}/data"
                           STORVELLA_HOST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/host")
add_dependencies(storvella_host_test_app app)
set(AREA_LINKS storvella_host_lib storvella_host_test_app)

# The Windows road must at least build here: cross-compile host/win/ with MinGW.
if(NOT WIN32)
  add_test(NAME host_win_mingw_build
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/host_win_mingw -P ${CMAKE_SOURCE_DIR}/host/win/mingw_check.cmake)
  set_tests_properties(host_win_mingw_build PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endif()
