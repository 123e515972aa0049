# Chooses the wiringPi that pinVigil links: the system's libwiringPi (a
# Raspberry Pi with wiringPi installed) or the host stand-in, a shared
# libwiringPi.so whose set-up succeeds. Either way the library is loaded at
# run time, so another libwiringPi.so first on the library path replaces it.
# Provides the target wiringPi::wiringPi and PINVIGIL_WIRINGPI_STANDIN.

set(PINVIGIL_WIRINGPI AUTO CACHE STRING "wiringPi to link: AUTO, SYSTEM or STANDIN")
set_property(CACHE PINVIGIL_WIRINGPI PROPERTY STRINGS AUTO SYSTEM STANDIN)
if(NOT PINVIGIL_WIRINGPI MATCHES "^(AUTO|SYSTEM|STANDIN)$")
  message(FATAL_ERROR "PINVIGIL_WIRINGPI must be AUTO, SYSTEM or STANDIN, not '${PINVIGIL_WIRINGPI}'")
endif()

if(NOT PINVIGIL_WIRINGPI STREQUAL "STANDIN")
  find_library(WIRINGPI_LIBRARY NAMES wiringPi DOC "The system's libwiringPi")
endif()

if(WIRINGPI_LIBRARY AND NOT PINVIGIL_WIRINGPI STREQUAL "STANDIN")
  set(PINVIGIL_WIRINGPI_STANDIN OFF)
  add_library(wiringPi::wiringPi SHARED IMPORTED)
  set_target_properties(wiringPi::wiringPi PROPERTIES IMPORTED_LOCATION "${WIRINGPI_LIBRARY}")
  message(STATUS "wiringPi: system library ${WIRINGPI_LIBRARY}")
elseif(PINVIGIL_WIRINGPI STREQUAL "SYSTEM")
  message(FATAL_ERROR "PINVIGIL_WIRINGPI is SYSTEM, but no libwiringPi was found")
else()
  set(PINVIGIL_WIRINGPI_STANDIN ON)
  add_library(wiringPi SHARED standin/wiringPi/wiringPi.c)
  add_library(wiringPi::wiringPi ALIAS wiringPi)
  message(STATUS "wiringPi: host stand-in (no system libwiringPi)")
endif()
