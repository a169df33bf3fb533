cmake_minimum_required(VERSION 3.16)
# The Debian package made from this build's install tree: Debian's checker finds no error and no
# warning, the fields say what the package needs, it holds what a desktop and a person reading
# its documentation look for, the manual page reads cleanly and tells every command, and the
# program in it is hardened and runs.
string(RANDOM LENGTH 8 suffix)
set(work "${BUILD}/package-check-${suffix}")
file(MAKE_DIRECTORY "${work}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit ${code}\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no match for ${pattern} in:\n${text}")
  endif()
endfunction()

run(${CPACK} -G DEB -B "${work}" --config "${BUILD}/CPackConfig.cmake")
file(GLOB debs "${work}/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${debs}")
endif()

# Debian's checker, at its most exacting: nothing it reports may be an error or a warning.
run(lintian -EvIL +pedantic ${debs})
set(lintian "${OUT}")
if(lintian MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian reports errors or warnings:\n${lintian}")
endif()

# The fields: libraries with the versions the program needs, the plugin and fonts by name.
run(dpkg-deb -f ${debs} Package Maintainer Depends Description Installed-Size Homepage)
set(fields "${OUT}")
foreach(needed "Package: kovrano" "Depends:.*libc6 \\(>= [0-9.]+\\)"
        "Depends:.*libstdc\\+\\+6 \\(>= [0-9]" "Depends:.*libgcc-s1" "Depends:.*libqt6widgets6 \\(>="
        "Depends:.*libqt6sql6-sqlite" "Depends:.*fonts-dejavu-core" "Depends:.*fonts-liberation2"
        "Depends:.*libsodium23" "Installed-Size: [0-9]+" "Homepage: https://"
        "Description: [^\n]+\n [^\n]+\n [^\n]+")
  expect("${fields}" "${needed}" "dpkg-deb -f")
endforeach()
if(fields MATCHES "Maintainer:[^\n]*@localhost")
  message(FATAL_ERROR "the maintainer's address is not one that reaches anybody:\n${fields}")
endif()
# The long description is the text of packaging/description.txt as it is written.
file(READ "${SOURCE}/packaging/description.txt" text)
string(STRIP "${text}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
run(dpkg-deb -f ${debs} Description)
string(FIND "${OUT}" "\n" end)
math(EXPR end "${end} + 1")
string(SUBSTRING "${OUT}" ${end} -1 description)
if(NOT description STREQUAL " ${text}\n")
  message(FATAL_ERROR "the long description is not the one written:\n${description}")
endif()

# What it holds.
run(dpkg-deb -x ${debs} "${work}/root")
set(root "${work}/root")
foreach(file usr/bin/kovrano usr/share/doc/kovrano/copyright usr/share/doc/kovrano/changelog.gz
             usr/share/man/man1/kovrano.1.gz usr/share/applications/kovrano.desktop
             usr/share/icons/hicolor/scalable/apps/kovrano.svg
             usr/share/metainfo/io.github.kovrano.Kovrano.metainfo.xml)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the package does not hold ${file}")
  endif()
endforeach()
file(READ "${root}/usr/share/doc/kovrano/copyright" copyright)
expect("${copyright}" "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
       "copyright")
expect("${copyright}" "\nLicense: GPL-3\\+\n" "copyright")
run(appstreamcli validate --no-net "${root}/usr/share/metainfo/io.github.kovrano.Kovrano.metainfo.xml")

# The program in the package runs, and was built hardened: bound at start with a read-only
# relocation table, position-independent, with stack guards and checked string functions, and
# without the compiler's note.
set(program "${root}/usr/bin/kovrano")
run(${program} --version)
expect("${OUT}" "^Kovrano 1.0\n$" "the packaged program")
run(readelf -W --file-header --program-headers --dynamic --sections --dyn-syms ${program})
set(elf "${OUT}")
foreach(hardened "Type: +DYN" "GNU_RELRO" "FLAGS_1[^\n]*NOW" "FLAGS_1[^\n]*PIE"
        "__stack_chk_fail" "__[a-z]+_chk@")
  expect("${elf}" "${hardened}" "readelf of the packaged program")
endforeach()
if(elf MATCHES "\\.comment")
  message(FATAL_ERROR "the packaged program keeps its .comment section")
endif()

# The manual page reads without a complaint from man and groff, and tells every command that
# "kovrano --help" lists, with every option any of their helps name.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                        man --warnings -l "${root}/usr/share/man/man1/kovrano.1.gz"
                RESULT_VARIABLE code OUTPUT_VARIABLE page ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "man -l: exit ${code}\n${err}")
endif()
# A newcomer learns from the page the administrator password a new store starts with.
expect("${page}" "Gr33nT1p" "the manual page's administrator password")
run(${program} --help)
set(help "${OUT}")
string(REGEX MATCH "\nCommands:\n.*" commands "${help}")
string(REGEX MATCHALL "\n  [a-z][a-z-]+" commands "${commands}")
list(LENGTH commands count)
if(count LESS 5)
  message(FATAL_ERROR "kovrano --help lists ${count} commands:\n${help}")
endif()
set(helps "${help}")
foreach(command ${commands})
  string(STRIP "${command}" command)
  expect("${page}" "\n   ${command}\n" "the manual page's commands")
  execute_process(COMMAND ${program} ${command} --help OUTPUT_VARIABLE own)
  string(APPEND helps "${own}")
endforeach()
string(REGEX MATCHALL "--[a-z][a-z-]+" options "${helps}")
list(REMOVE_DUPLICATES options)
foreach(option ${options})
  string(FIND "${page}" "${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not tell ${option}:\n${page}")
  endif()
endforeach()

file(REMOVE_RECURSE "${work}")
