# Installation, which the Debian package (debian/) uses as well. A bundled
# stand-in libwiringPi goes to a private directory that only pinVigil
# finds, through a RUNPATH relative to the executable: it never poses as
# the system's libwiringPi. The manual page is installed as it is written;
# a package's tools compress it (Debian's dh_compress) and add the
# changelog (dh_installchangelogs).

# Documentation under the package's name; an empty entry, as GoogleTest's
# build may leave it, means the default too.
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR "share/doc/pinvigil" CACHE PATH "Documentation directory" FORCE)
endif()
include(GNUInstallDirs)

# The manual page names the release.
configure_file(doc/pinVigil.1 "${PROJECT_BINARY_DIR}/pinVigil.1" @ONLY)

# The private directory sits below the multiarch library directory where
# there is one, as Debian places a package's private libraries; the loader
# cache (ldconfig) has no business with it.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(privateLibDir "lib/${CMAKE_LIBRARY_ARCHITECTURE}/pinvigil")
else()
  set(privateLibDir "lib/pinvigil")
endif()
# Directories the install creates are 0755 whatever the umask: under
# umask 077 they would be the installing user's alone, and the program
# could not load its private library for anyone else. The directories
# missing before the install are noted here and opened up after it.
set(installDirs "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_MANDIR}/man1" "${CMAKE_INSTALL_DOCDIR}")
if(PINVIGIL_WIRINGPI_BUNDLED)
  list(APPEND installDirs "${privateLibDir}")
endif()
install(CODE "set(pinvigilInstallDirs [[${installDirs}]])")
install(CODE [[
  set(pinvigilNewDirs "")
  foreach(dir IN LISTS pinvigilInstallDirs)
    if(NOT IS_ABSOLUTE "${dir}")
      set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    set(dir "$ENV{DESTDIR}${dir}")
    while(NOT EXISTS "${dir}")
      list(FIND pinvigilNewDirs "${dir}" seen)
      if(NOT seen EQUAL -1)
        break()
      endif()
      list(APPEND pinvigilNewDirs "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
]])

install(TARGETS pinVigil RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_BINARY_DIR}/pinVigil.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md debian/copyright DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The program finds a bundled stand-in relative to itself, so that a staged
# or moved install works as it stands; or, for a package whose prefix is
# fixed, by the directory's absolute path, which the loader needs no /proc
# to resolve (it reads $ORIGIN from /proc/self/exe).
option(PINVIGIL_FIXED_RUNPATH "Find the bundled stand-in by its absolute installed path, not relative to the program" OFF)
if(PINVIGIL_WIRINGPI_BUNDLED)
  install(TARGETS wiringPi LIBRARY DESTINATION "${privateLibDir}")
  file(RELATIVE_PATH libFromBin "/${CMAKE_INSTALL_BINDIR}" "/${privateLibDir}")
  set(relativeRunpath "$ORIGIN/${libFromBin}")
  set_target_properties(pinVigil PROPERTIES INSTALL_RPATH "${relativeRunpath}")
  if(PINVIGIL_FIXED_RUNPATH)
    # The build tree keeps the relative path, and the install writes the
    # absolute one into its place. CMake pads a shorter build path with
    # empty entries, which the loader reads as the working directory, so
    # the absolute path must fit in the relative one's room. (It also ends
    # the build tree's path with one such entry: that program is the
    # package build's, which nothing runs; its suite is built without this.)
    set(fixedRunpath "${CMAKE_INSTALL_PREFIX}/${privateLibDir}")
    string(LENGTH "${relativeRunpath}" room)
    string(LENGTH "${fixedRunpath}" needed)
    if(needed GREATER room)
      message(FATAL_ERROR "PINVIGIL_FIXED_RUNPATH: ${fixedRunpath} is longer than ${relativeRunpath}, "
                          "in whose place the install writes it; choose a shorter prefix")
    endif()
    set_target_properties(pinVigil PROPERTIES INSTALL_RPATH "${fixedRunpath}" BUILD_RPATH_USE_ORIGIN ON)
  endif()
endif()

# The build tree is laid out as the install: the program in bin/, the
# stand-in in its private directory. So the program is linked with the
# RUNPATH it is installed with (but for the fixed one above) and runs from
# the build tree as it is: no
# build-tree path enters it, and no padding, which CMake would otherwise
# add for rewriting the path at install and which the loader would read as
# the working directory. A wiringPi linked from outside the loader's
# default paths (a custom prefix) is found there after install too.
set_target_properties(pinVigil PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}"
  INSTALL_RPATH_USE_LINK_PATH ON)
if(NOT fixedRunpath)
  set_target_properties(pinVigil PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
endif()
# CMake's own rule leaves out a library inside the source tree, such as a
# wiringPi built there for the tests, so its directory is named as well.
if(PINVIGIL_WIRINGPI_STANDIN)
  set_target_properties(wiringPi PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${privateLibDir}")
else()
  get_filename_component(wiringPiDir "${WIRINGPI_LIBRARY}" DIRECTORY)
  if(NOT wiringPiDir IN_LIST CMAKE_C_IMPLICIT_LINK_DIRECTORIES
     AND NOT wiringPiDir IN_LIST CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES)
    set_property(TARGET pinVigil APPEND PROPERTY INSTALL_RPATH "${wiringPiDir}")
  endif()
endif()

install(CODE [[
  foreach(dir IN LISTS pinvigilNewDirs)
    file(CHMOD "${dir}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
  endforeach()
]])

# What an install onto this machine put there, for the uninstall script
# (cmake -P build/uninstall.cmake): the files and the directories it
# created. A staged install (DESTDIR), as a package build makes, leaves the
# record alone. Both records exist before the install, made by the user
# who configured, so an install with sudo writes into them and leaves no
# file in the build tree that its user cannot change.
file(TOUCH "${PROJECT_BINARY_DIR}/install_manifest.txt" "${PROJECT_BINARY_DIR}/uninstall_manifest.txt")
install(CODE "set(pinvigilRecord [[${PROJECT_BINARY_DIR}/uninstall_manifest.txt]])")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(pinvigilInstalled ${CMAKE_INSTALL_MANIFEST_FILES})
    foreach(dir IN LISTS pinvigilNewDirs)
      list(APPEND pinvigilInstalled "${dir}/")
    endforeach()
    list(JOIN pinvigilInstalled "\n" pinvigilInstalled)
    file(WRITE "${pinvigilRecord}" "${pinvigilInstalled}\n")
  endif()
]])
configure_file(cmake/uninstall.cmake.in "${PROJECT_BINARY_DIR}/uninstall.cmake" @ONLY)

# What the Debian package (debian/rules) declares the program needs, in
# package-depends in the build directory: the C library it was built
# against, and wiringPi unless it carries the stand-in; with the runtime
# dynamic, also the C++ runtime. Declared by hand: dpkg-shlibdeps knows
# only the host's libraries, and it misses that packed relative relocations
# need a C library that knows them (the one built against does).
execute_process(COMMAND "${CMAKE_C_COMPILER}" -E -dM -include features.h -x c /dev/null
                OUTPUT_VARIABLE libcMacros RESULT_VARIABLE libcMacrosFailed)
if(libcMacrosFailed OR NOT libcMacros MATCHES "#define __GLIBC__ ([0-9]+)")
  message(FATAL_ERROR "cannot tell the version of the C library the program is built against")
endif()
set(glibcVersion "${CMAKE_MATCH_1}")
string(REGEX MATCH "#define __GLIBC_MINOR__ ([0-9]+)" _ "${libcMacros}")
string(APPEND glibcVersion ".${CMAKE_MATCH_1}")
set(depends "libc6 (>= ${glibcVersion})")
if(NOT PINVIGIL_STATIC_RUNTIME)
  list(APPEND depends "libstdc++6 (>= 12)" "libgcc-s1")
endif()
if(NOT PINVIGIL_WIRINGPI_BUNDLED)
  list(APPEND depends wiringpi)
endif()
list(JOIN depends ", " depends)
file(WRITE "${PROJECT_BINARY_DIR}/package-depends" "${depends}\n")
