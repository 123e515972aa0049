# The project's address is the one README.md clones from: debian/control's
# Homepage, Vcs-Git and Vcs-Browser and debian/copyright's Source follow
# it, so that a move to another address names every line still to change;
# the README's release address is that of debian/changelog's release there.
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
# The release the README installs is the top entry of debian/changelog,
# at the project's releases page.
file(STRINGS "${SOURCE_DIR}/debian/changelog" top LIMIT_COUNT 1)
if(NOT top MATCHES "^pinvigil \\(([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog begins with no entry of pinvigil: ${top}")
endif()
set(version "${CMAKE_MATCH_1}")
if(NOT readme MATCHES "\nrelease=([^\n]+)\n")
  string(APPEND wrong "\n  the README sets no release address")
elseif(NOT CMAKE_MATCH_1 STREQUAL "${address}/releases/download/v${version}")
  string(APPEND wrong "\n  the README's release address is ${CMAKE_MATCH_1}, not ${address}/releases/download/v${version}")
endif()
if(NOT readme MATCHES "\ndeb=pinvigil_${version}_")
  string(APPEND wrong "\n  the README's package is not that of version ${version}")
endif()
if(wrong)
  message(FATAL_ERROR "README.md clones from ${address}, debian/changelog's release is ${version}, yet:${wrong}")
endif()
message(STATUS "every address of the project is ${address}, and the README installs its release v${version}")
