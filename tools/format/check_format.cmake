# Fails when a C++ source of ours differs from what .clang-format makes of it.
#   cmake -DROOT=<project folder> [-DCLANG_FORMAT=clang-format] -P check_format.cmake
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "check_format: set ROOT to the project folder")
endif()
if(NOT DEFINED CLANG_FORMAT)
  find_program(CLANG_FORMAT NAMES clang-format clang-format-14 REQUIRED)
endif()

set(sources "")
foreach(folder src host tests bench tools)
  file(GLOB_RECURSE found ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/build[^/]*/")

execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${sources}
                WORKING_DIRECTORY ${ROOT}
                RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Formatting differs from .clang-format (run clang-format -i on these files):\n${errors}")
endif()
