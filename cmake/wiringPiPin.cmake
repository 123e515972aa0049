# The wiringPi release that tools/packaging/wiringpi-pin pins, for the
# build and the test scripts: sets WIRINGPI_PINNED_VERSION.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../tools/packaging/wiringpi-pin" WIRINGPI_PINNED_VERSION REGEX "^WIRINGPI_VERSION=")
string(REPLACE "WIRINGPI_VERSION=" "" WIRINGPI_PINNED_VERSION "${WIRINGPI_PINNED_VERSION}")
if(NOT WIRINGPI_PINNED_VERSION MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "tools/packaging/wiringpi-pin pins no WIRINGPI_VERSION")
endif()
