# The project's address is the one README.md clones from: debian/control's
# Homepage, Vcs-Git and Vcs-Browser and debian/copyright's Source follow
# it, so that a move to another address names every line still to change.
#   cmake -DSOURCE_DIR=DIR -P projectAddressTest.cmake
file(READ "${SOURCE_DIR}/README.md" readme)
if(NOT readme MATCHES "git clone (https://[^ \n]+)\\.git ")
  message(FATAL_ERROR "README.md clones from no https address")
endif()
set(address "${CMAKE_MATCH_1}")
file(READ "${SOURCE_DIR}/debian/control" control)
file(READ "${SOURCE_DIR}/debian/copyright" copyright)
set(wrong "")
foreach(expected IN ITEMS
    "control|Homepage: ${address}\n"
    "control|Vcs-Git: ${address}.git\n"
    "control|Vcs-Browser: ${address}\n"
    "copyright|Source: ${address}\n")
  string(REPLACE "|" ";" parts "${expected}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  string(FIND "${${file}}" "${line}" at)
  if(at EQUAL -1)
    string(STRIP "${line}" line)
    string(APPEND wrong "\n  debian/${file} lacks \"${line}\"")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "README.md clones from ${address}, yet:${wrong}")
endif()
message(STATUS "every address of the project is ${address}")
