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

# A data folder that is a file cannot be used: a clear message and status 1 (a refusal; 2 is kept
# for bad arguments), from the program and from a command alike.
string(RANDOM LENGTH 8 suffix)
set(blocker "${CMAKE_CURRENT_BINARY_DIR}/not-a-folder-${suffix}")
file(WRITE "${blocker}" "x")
run(1 ${KOVRANO} --data-dir "${blocker}")
if(NOT ERR MATCHES "not-a-folder")
  message(FATAL_ERROR "no clear message for an unusable folder: ${ERR}")
endif()
run(1 ${KOVRANO} --data-dir "${blocker}" tables list)
set(ENV{KOVRANO_DATA_DIR} "${blocker}/below")
run(1 ${KOVRANO})
file(REMOVE "${blocker}")

# Without a display (from ssh, a text console) the program says in one line that it needs the
# desktop and that the commands do not, and ends with status 2; the commands work as ever.
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
               --unset=QT_QPA_PLATFORM)
string(RANDOM LENGTH 8 suffix)
set(store "${CMAKE_CURRENT_BINARY_DIR}/no-display-${suffix}")
foreach(display unset unreachable)
  if(display STREQUAL "unreachable")
    list(APPEND no_display DISPLAY=:9999 QT_QPA_PLATFORM=xcb)
  endif()
  run(2 ${no_display} ${KOVRANO} --data-dir "${store}")
  if(NOT OUT STREQUAL "" OR NOT ERR MATCHES "^kovrano: [^\n]*desktop[^\n]*kovrano --help[^\n]*\n$")
    message(FATAL_ERROR "without a display (${display}) the program said:\n${OUT}${ERR}")
  endif()
  if(EXISTS "${store}")
    message(FATAL_ERROR "without a display (${display}) the program made its data folder")
  endif()
  run(0 ${no_display} ${KOVRANO} --data-dir "${store}" tables set 1-3)
  run(0 ${no_display} ${KOVRANO} --data-dir "${store}" tables list)
  if(NOT OUT STREQUAL "1-3\n")
    message(FATAL_ERROR "tables list without a display: ${OUT}${ERR}")
  endif()
  run(0 ${no_display} ${KOVRANO} --help)
  file(REMOVE_RECURSE "${store}")
endforeach()

# Without Qt's PostgreSQL driver a server address is answered by naming the package to install,
# with status 1, by the program and by each command that opens the store. A copy of the program
# is given plugins of its own (qt.conf beside it): the SQLite driver and the offscreen platform.
set(lean "${CMAKE_CURRENT_BINARY_DIR}/without-postgresql-${suffix}")
file(MAKE_DIRECTORY "${lean}/plugins/sqldrivers" "${lean}/plugins/platforms")
file(COPY "${KOVRANO}" DESTINATION "${lean}")
file(COPY "${QT_PLUGINS}/sqldrivers/libqsqlite.so" DESTINATION "${lean}/plugins/sqldrivers")
file(COPY "${QT_PLUGINS}/platforms/libqoffscreen.so" DESTINATION "${lean}/plugins/platforms")
file(WRITE "${lean}/qt.conf" "[Paths]\nPlugins = ${lean}/plugins\n")
set(copy "${lean}/kovrano")
run(0 ${copy} --data-dir "${lean}/store" tables set 4)
run(0 ${copy} --data-dir "${lean}/store" tables list)
if(NOT OUT STREQUAL "4\n")
  message(FATAL_ERROR "the copy does not work on SQLite: ${OUT}${ERR}")
endif()
file(WRITE "${lean}/passwords" "Kitchen#42\nKitchen#42\n")
file(WRITE "${lean}/backup" "")
set(server --database postgresql://kovrano@127.0.0.1:5432/kovrano)
foreach(command "" "tables list" "tables set 1-3" "header show" "sample-data"
        "backup ${lean}/new-backup" "restore ${lean}/backup" "export-csv ${lean}/csv"
        "set-admin-password")
  separate_arguments(words UNIX_COMMAND "${command}")
  execute_process(COMMAND ${copy} ${server} ${words} INPUT_FILE "${lean}/passwords"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 1 OR NOT err MATCHES "PostgreSQL support is not installed[^\n]*libqt6sql6-psql")
    message(FATAL_ERROR "kovrano ${command} without the PostgreSQL driver: exit ${code}\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${lean}")
