# Which wiringPi a build without an installed one gets: the stand-in where
# no Raspberry Pi can be the target, and where it is asked for; for an ARM
# target a configuration error that names the package to install and the
# option that asks for the stand-in, on one line; the package is the
# wiringPi release pinned.
#   cmake -DWORK_DIR=DIR -P wiringPiChoiceTest.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/wiringPiPin.cmake")
string(REPLACE "." "\\." pinned "${WIRINGPI_PINNED_VERSION}")
set(line "no wiringPi is installed for this ARM target \\(PROCESSOR\\): install the package wiringpi ${pinned} \\(from pinVigil's repository, or built by wiringPi's own packaging from its tag ${pinned}, as README.md's build from source does\\), or configure with -DPINVIGIL_WIRINGPI=STANDIN for a stand-in whose GPIO set-up always succeeds")
set(rows
  "x86_64|AUTO|configures|wiringPi: host stand-in"
  "aarch64|AUTO|fails|\n +${line}\n"
  "armv7l|AUTO|fails|\n +${line}\n"
  "arm|AUTO|fails|\n +${line}\n"
  "aarch64|STANDIN|configures|wiringPi: host stand-in"
  "aarch64|SYSTEM|fails|PINVIGIL_WIRINGPI is SYSTEM, but no libwiringPi was found")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 processor)
  list(GET fields 1 choice)
  list(GET fields 2 outcome)
  list(GET fields 3 expected)
  string(REPLACE "PROCESSOR" "${processor}" expected "${expected}")
  set(build "${WORK_DIR}/${processor}-${choice}")
  file(REMOVE_RECURSE "${build}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/wiringPiChoice" -B "${build}"
            -DTARGET_PROCESSOR=${processor} -DPINVIGIL_WIRINGPI=${choice}
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(NOT out MATCHES "${expected}")
    message(SEND_ERROR "${processor} with ${choice}: expected '${expected}', configuration said:\n${out}")
  elseif(outcome STREQUAL "configures" AND NOT status EQUAL 0)
    message(SEND_ERROR "${processor} with ${choice}: configuration failed:\n${out}")
  elseif(outcome STREQUAL "fails" AND status EQUAL 0)
    message(SEND_ERROR "${processor} with ${choice}: configuration should have failed")
  endif()
  file(REMOVE_RECURSE "${build}")
endforeach()
