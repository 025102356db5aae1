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

# The same layers run, not only build: host_win_tests.exe (win/host_win_tests.cpp) is built
# with MinGW and started under Wine by wine_host_layers_test.cpp, in a Wine prefix of the
# build's own. Without MinGW the exe is missing and those tests say they were skipped.
find_program(STORVELLA_MINGW_CXX x86_64-w64-mingw32-g++)
find_program(STORVELLA_MINGW_WINDRES x86_64-w64-mingw32-windres)
set(host_win_tests_dir ${CMAKE_BINARY_DIR}/host_win_tests)
set(host_win_tests_exe ${host_win_tests_dir}/host_win_tests.exe)
target_compile_definitions(storvella_host_test_app INTERFACE
  STORVELLA_HOST_WIN_TESTS_EXE="${host_win_tests_exe}" STORVELLA_WINE_PREFIX="${CMAKE_BINARY_DIR}/wine-prefix")
if(NOT WIN32 AND STORVELLA_MINGW_CXX AND STORVELLA_MINGW_WINDRES)
  set(win_dir ${CMAKE_SOURCE_DIR}/host/win)
  set(host_win_test_sources
    ${CMAKE_CURRENT_SOURCE_DIR}/host/win/host_win_tests.cpp
    ${win_dir}/win_host_platform.cpp ${win_dir}/windows_beep_device.cpp ${win_dir}/winspool_print_spooler.cpp
    ${CMAKE_SOURCE_DIR}/host/raw_receipt_printer.cpp
    ${CMAKE_SOURCE_DIR}/src/core/notifications/win/windows_toast_layer.cpp)
  add_custom_command(
    OUTPUT ${host_win_tests_exe}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${host_win_tests_dir}
    COMMAND ${STORVELLA_MINGW_WINDRES} -I ${win_dir} ${win_dir}/storvella_pos.rc -O coff
            -o ${host_win_tests_dir}/storvella_pos_rc.o
    COMMAND ${STORVELLA_MINGW_CXX} -std=c++20 -O1 -Wall -Wextra -Werror -Wno-unused-parameter -static
            -I${CMAKE_SOURCE_DIR}/src ${host_win_test_sources} ${host_win_tests_dir}/storvella_pos_rc.o
            -o ${host_win_tests_exe}
            -lwinspool -ldwmapi -lole32 -lshell32 -ladvapi32 -lruntimeobject -luuid
    DEPENDS ${host_win_test_sources} ${win_dir}/storvella_pos.rc ${win_dir}/storvella_pos.ico
            ${win_dir}/storvella_pos.manifest ${win_dir}/win_host_platform.h ${win_dir}/winspool_print_spooler.h
            ${win_dir}/windows_beep_device.h ${CMAKE_SOURCE_DIR}/host/raw_receipt_printer.h
            ${CMAKE_SOURCE_DIR}/src/core/notifications/win/windows_toast_layer.h
    COMMENT "Cross-building the Windows layers' test program"
    VERBATIM)
  add_custom_target(host_win_tests ALL DEPENDS ${host_win_tests_exe})
  add_dependencies(storvella_host_test_app host_win_tests)
endif()
