# The command line of the real executable: help, version, and an unusable data folder.
function(run expect_code)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expect_code)
    message(FATAL_ERROR "${ARGN}: exit ${code}, expected ${expect_code}\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

run(0 ${KOVRANO} --version)
if(NOT OUT STREQUAL "Kovrano 1.0\n")
  message(FATAL_ERROR "--version printed '${OUT}'")
endif()

run(0 ${KOVRANO} --help)
if(NOT OUT MATCHES "--data-dir")
  message(FATAL_ERROR "--help does not mention --data-dir: ${OUT}")
endif()

run(2 ${KOVRANO} --no-such-option)

# set-admin-password tells what it does rather than asking for a password.
run(0 ${KOVRANO} set-admin-password --help)
if(NOT OUT MATCHES "kovrano \\[--data-dir DIR\\] set-admin-password\n\nThe password")
  message(FATAL_ERROR "set-admin-password --help printed '${OUT}'")
endif()

# The set-up window needs a desktop: without one it says so and opens nothing.
run(2 ${KOVRANO} setup)
if(NOT ERR MATCHES "needs a desktop")
  message(FATAL_ERROR "setup without a display printed '${ERR}'")
endif()

# One store is named, never two.
run(2 ${KOVRANO} --data-dir /nowhere --database postgresql://asha@127.0.0.1:1/kovrano)
if(NOT ERR MATCHES "two stores")
  message(FATAL_ERROR "a folder and a server were not refused: ${ERR}")
endif()

# A data folder that is a file cannot be used: a clear message and status 2.
string(RANDOM LENGTH 8 suffix)
set(blocker "${CMAKE_CURRENT_BINARY_DIR}/not-a-folder-${suffix}")
file(WRITE "${blocker}" "x")
run(2 ${KOVRANO} --data-dir "${blocker}")
if(NOT ERR MATCHES "not-a-folder")
  message(FATAL_ERROR "no clear message for an unusable folder: ${ERR}")
endif()
set(ENV{KOVRANO_DATA_DIR} "${blocker}/below")
run(2 ${KOVRANO})
file(REMOVE "${blocker}")
