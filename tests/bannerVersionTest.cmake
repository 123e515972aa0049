# The program's banner is the fixture's, with the version of the last
# release, the top entry of debian/changelog, which names the packages and
# the release.
#   cmake -DPROGRAM=FILE -DCHANGELOG=FILE -DBANNER=FILE -DLIBRARY_DIR=DIR -DWORK_DIR=DIR [-DEMULATOR=WORDS] -P bannerVersionTest.cmake
# WORDS: the build's emulator, its words joined by '|'. Without /proc the
# loader cannot resolve the program's $ORIGIN: its library, in DIR, is then
# named on the library path.
file(STRINGS "${CHANGELOG}" top LIMIT_COUNT 1)
if(NOT top MATCHES "^pinvigil \\(([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog begins with no entry of pinvigil: ${top}")
endif()
set(release "${CMAKE_MATCH_1}")
# The banner comes before the GPIO set-up, which may fail here.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(NOT EXISTS /proc/self/exe)
  set(ENV{LD_LIBRARY_PATH} "${LIBRARY_DIR}")
endif()
execute_process(COMMAND ${emulator} "${PROGRAM}" WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_VARIABLE out ERROR_QUIET)
if(NOT out MATCHES "^\npinVigil v([^\n]*)\n")
  message(FATAL_ERROR "the program printed no banner: ${out}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL release)
  message(FATAL_ERROR "the banner shows version ${CMAKE_MATCH_1}, debian/changelog's release is ${release}")
endif()
file(READ "${BANNER}" expected)
string(REPLACE "@VERSION@" "${release}" expected "${expected}")
string(FIND "${out}" "${expected}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the program's banner is not ${BANNER}'s: ${out}")
endif()
message(STATUS "the banner and debian/changelog both say ${release}")
