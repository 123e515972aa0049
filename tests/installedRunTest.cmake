# The program as `cmake --install` lays it out, staged under a scratch
# DESTDIR (which leaves the build's install record alone), finds its
# wiringPi by itself and does the whole job: the first run creates the
# template, the second reports it. Without /proc the loader cannot resolve
# $ORIGIN, by which an install with the bundled stand-in finds it, so there
# the test skips (the package's program, whose RUNPATH is fixed, is run
# without /proc by tools/checks/check-piuparts).
#
#   cmake -DBUILD_DIR=DIR -DWORK_DIR=DIR -DTEMPLATE=FILE [-DEMULATOR=WORDS] -P installedRunTest.cmake
#
# WORDS: the build's emulator, its words joined by '|'.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/stage" "${WORK_DIR}/run")
set(ENV{DESTDIR} "${WORK_DIR}/stage")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr/local
                RESULT_VARIABLE installed OUTPUT_QUIET)
unset(ENV{DESTDIR})
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
file(GLOB_RECURSE bundled "${WORK_DIR}/stage/usr/local/lib/libwiringPi.so")
if(bundled AND NOT EXISTS /proc/self/exe)
  message("installedRunTest: Skipped\n"
          "without /proc the loader cannot resolve $ORIGIN, by which the installed program finds its bundled stand-in")
  return()
endif()
# What the installed program finds must be its own doing.
unset(ENV{LD_LIBRARY_PATH})
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(program "${WORK_DIR}/stage/usr/local/bin/pinVigil")

execute_process(COMMAND ${emulator} "${program}" WORKING_DIRECTORY "${WORK_DIR}/run"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "nicht gefunden, erzeuge Datei und beende")
  message(FATAL_ERROR "first run: status ${status}\n${out}${err}")
endif()
file(READ "${WORK_DIR}/run/pVigConfig" made)
file(READ "${TEMPLATE}" template)
if(NOT made STREQUAL template)
  message(FATAL_ERROR "the first run's file is not the template")
endif()

execute_process(COMMAND ${emulator} "${program}" WORKING_DIRECTORY "${WORK_DIR}/run"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\nEingang : 0\nwird ein Ausgang gesetzt : 1\nAusgang : 5\n$")
  message(FATAL_ERROR "second run: status ${status}\n${out}${err}")
endif()
