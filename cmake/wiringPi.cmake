# Chooses the wiringPi that pinVigil links. The program always loads a
# shared libwiringPi.so at run time, so another one first on the library
# path replaces it. PINVIGIL_WIRINGPI is one of
#   AUTO      a wiringPi installed for the target if CMake finds one, else,
#             on a target that is no ARM machine (so no Raspberry Pi), the
#             host stand-in, bundled privately; for an ARM target without
#             an installed wiringPi configuration fails, since a stand-in
#             there would report GPIO set up on a Pi that has no wiringPi;
#   SYSTEM    an installed wiringPi, or configuration fails;
#   STANDIN   the host stand-in, a libwiringPi.so whose set-up succeeds,
#             bundled privately, for machines without GPIO;
#   EXTERNAL  the wiringPi installed on the Raspberry Pi that runs the
#             program, never bundled: the build links an installed wiringPi
#             when it finds one, else the project's own interface of
#             wiringPiSetup under the library's name (libwiringPi.so).
# An installed wiringPi is looked for under CMAKE_PREFIX_PATH and the
# usual places, or given as WIRINGPI_LIBRARY.
# Provides the target wiringPi::wiringPi, PINVIGIL_WIRINGPI_STANDIN (the
# stand-in's code is linked) and PINVIGIL_WIRINGPI_BUNDLED (it is
# installed with the program).

set(PINVIGIL_WIRINGPI AUTO CACHE STRING "wiringPi to link: AUTO, SYSTEM, STANDIN or EXTERNAL")
set_property(CACHE PINVIGIL_WIRINGPI PROPERTY STRINGS AUTO SYSTEM STANDIN EXTERNAL)
if(NOT PINVIGIL_WIRINGPI MATCHES "^(AUTO|SYSTEM|STANDIN|EXTERNAL)$")
  message(FATAL_ERROR "PINVIGIL_WIRINGPI must be AUTO, SYSTEM, STANDIN or EXTERNAL, not '${PINVIGIL_WIRINGPI}'")
endif()

if(NOT PINVIGIL_WIRINGPI STREQUAL "STANDIN")
  find_library(WIRINGPI_LIBRARY NAMES wiringPi DOC "The installed libwiringPi")
endif()

if(WIRINGPI_LIBRARY AND NOT PINVIGIL_WIRINGPI STREQUAL "STANDIN")
  set(PINVIGIL_WIRINGPI_STANDIN OFF)
  set(PINVIGIL_WIRINGPI_BUNDLED OFF)
  add_library(wiringPi::wiringPi SHARED IMPORTED)
  set_target_properties(wiringPi::wiringPi PROPERTIES IMPORTED_LOCATION "${WIRINGPI_LIBRARY}")
  message(STATUS "wiringPi: installed library ${WIRINGPI_LIBRARY}")
elseif(PINVIGIL_WIRINGPI STREQUAL "AUTO" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|aarch64)")
  include("${CMAKE_CURRENT_LIST_DIR}/wiringPiPin.cmake")
  # A leading blank keeps CMake from wrapping the line.
  message(FATAL_ERROR " no wiringPi is installed for this ARM target (${CMAKE_SYSTEM_PROCESSOR}): install the "
                      "package wiringpi ${WIRINGPI_PINNED_VERSION} (from pinVigil's repository, or built by wiringPi's "
                      "own packaging from its tag ${WIRINGPI_PINNED_VERSION}, as README.md's build from source does), or configure "
                      "with -DPINVIGIL_WIRINGPI=STANDIN for a stand-in whose GPIO set-up always succeeds")
elseif(PINVIGIL_WIRINGPI STREQUAL "SYSTEM")
  message(FATAL_ERROR "PINVIGIL_WIRINGPI is SYSTEM, but no libwiringPi was found "
                      "(give its prefix in CMAKE_PREFIX_PATH, or the library as WIRINGPI_LIBRARY)")
else()
  set(PINVIGIL_WIRINGPI_STANDIN ON)
  add_library(wiringPi SHARED "${CMAKE_CURRENT_LIST_DIR}/../standin/wiringPi/wiringPi.c")
  # The C library as a stated prerequisite, as for any shared library,
  # although the stand-in calls nothing of it.
  target_link_options(wiringPi PRIVATE "LINKER:--no-as-needed")
  target_link_libraries(wiringPi PRIVATE c)
  add_library(wiringPi::wiringPi ALIAS wiringPi)
  if(PINVIGIL_WIRINGPI STREQUAL "EXTERNAL")
    set(PINVIGIL_WIRINGPI_BUNDLED OFF)
    message(STATUS "wiringPi: the target's, linked through the project's interface of wiringPiSetup")
  else()
    set(PINVIGIL_WIRINGPI_BUNDLED ON)
    message(STATUS "wiringPi: host stand-in (no installed libwiringPi)")
  endif()
endif()
