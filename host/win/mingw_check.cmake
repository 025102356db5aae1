# Builds the Windows-only host code (and the Qt-free receipt printer it serves), and the
# Qt-free toast layer of the notifications, with the MinGW cross compiler, and links it into a DLL so that every Win32 import
# resolves. Run as: cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<dir> -P mingw_check.cmake
find_program(MINGW_CXX x86_64-w64-mingw32-g++)
find_program(MINGW_WINDRES x86_64-w64-mingw32-windres)
if(NOT MINGW_CXX OR NOT MINGW_WINDRES)
  message("SKIPPED: the MinGW cross compiler (g++-mingw-w64-x86-64) is not installed")
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB sources ${SOURCE_DIR}/host/win/*.cpp)
list(APPEND sources ${SOURCE_DIR}/host/raw_receipt_printer.cpp)
file(GLOB toast_sources ${SOURCE_DIR}/src/core/notifications/win/*.cpp)
list(APPEND sources ${toast_sources})

set(objects)
foreach(source ${sources})
  get_filename_component(name ${source} NAME_WE)
  set(object ${WORK_DIR}/${name}.o)
  execute_process(
    COMMAND ${MINGW_CXX} -std=c++20 -Wall -Wextra -Werror -Wno-unused-parameter -I${SOURCE_DIR}/src -c ${source} -o ${object}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "MinGW build of ${source} failed")
  endif()
  list(APPEND objects ${object})
endforeach()

execute_process(
  COMMAND ${MINGW_WINDRES} storvella_pos.rc -O coff -o ${WORK_DIR}/storvella_pos_rc.o
  WORKING_DIRECTORY ${SOURCE_DIR}/host/win
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "MinGW resource compile failed")
endif()
list(APPEND objects ${WORK_DIR}/storvella_pos_rc.o)

execute_process(
  COMMAND ${MINGW_CXX} -shared -o ${WORK_DIR}/storvella_host_win.dll ${objects}
          -lwinspool -ldwmapi -lole32 -lshell32 -ladvapi32 -lruntimeobject -luuid
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "MinGW link of the Windows host code failed")
endif()
message("MinGW build of host/win passed")
