# The wiringPi release that tools/packaging/wiringpi-pin pins, for the
# build and the test scripts: sets WIRINGPI_PINNED_VERSION and
# WIRINGPI_PINNED_COMMIT.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../tools/packaging/wiringpi-pin" WIRINGPI_PINNED_VERSION REGEX "^WIRINGPI_VERSION=")
string(REPLACE "WIRINGPI_VERSION=" "" WIRINGPI_PINNED_VERSION "${WIRINGPI_PINNED_VERSION}")
if(NOT WIRINGPI_PINNED_VERSION MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "tools/packaging/wiringpi-pin pins no WIRINGPI_VERSION")
endif()
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../tools/packaging/wiringpi-pin" WIRINGPI_PINNED_COMMIT REGEX "^WIRINGPI_COMMIT=")
string(REPLACE "WIRINGPI_COMMIT=" "" WIRINGPI_PINNED_COMMIT "${WIRINGPI_PINNED_COMMIT}")
if(NOT WIRINGPI_PINNED_COMMIT MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "tools/packaging/wiringpi-pin pins no WIRINGPI_COMMIT")
endif()
