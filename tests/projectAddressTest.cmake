# The project's address is the one README.md clones from: debian/control's
# Homepage, Vcs-Git and Vcs-Browser and debian/copyright's Source follow
# it, so that a move to another address names every line still to change;
# so does the README's apt repository, at the project's pages.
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
# The README's apt repository is the project's pages at GitHub, where the
# release workflow publishes it: https://OWNER.github.io/NAME for the clone
# address https://github.com/OWNER/NAME (GitHub writes OWNER in lower case).
if(NOT address MATCHES "^https://github\\.com/([^/]+)/([^/]+)$")
  message(FATAL_ERROR "README.md clones from ${address}, which is no project at github.com")
endif()
string(TOLOWER "${CMAKE_MATCH_1}" owner)
set(pages "https://${owner}.github.io/${CMAKE_MATCH_2}")
if(NOT readme MATCHES "\nrepo=([^\n]+)\n")
  string(APPEND wrong "\n  the README sets no repository address")
elseif(NOT CMAKE_MATCH_1 STREQUAL "${pages}")
  string(APPEND wrong "\n  the README's repository is ${CMAKE_MATCH_1}, not the project's pages ${pages}")
endif()
if(wrong)
  message(FATAL_ERROR "README.md clones from ${address}, yet:${wrong}")
endif()
message(STATUS "every address of the project is ${address}, and its apt repository ${pages}")
