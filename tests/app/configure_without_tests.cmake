cmake_minimum_required(VERSION 3.16)
# A front-office PC builds the program without the tests and without Qt Test: configuring with
# the tests off never looks Qt Test up (a lookup of it is refused here).
string(RANDOM LENGTH 8 suffix)
set(tree "${BUILD}/configure-check-${suffix}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${tree}" -DCMAKE_BUILD_TYPE=Release
                        -DKOVRANO_BUILD_TESTS=OFF -DKOVRANO_BUILD_BENCH=OFF
                        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${tree}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "configuring without the tests failed:\n${out}\n${err}")
endif()
