# Installation and the Debian package (cpack -G DEB in the build directory).
# A bundled stand-in libwiringPi goes to a private directory that only
# pinVigil finds, through a RUNPATH relative to the executable: it never
# poses as the system's libwiringPi. The package is laid out as Debian's
# checker, lintian, expects: stripped programs, a compressed manual page,
# a machine-readable copyright file and a compressed changelog.

# Documentation under the package's name; an empty entry, as GoogleTest's
# build may leave it, means the default too.
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR "share/doc/pinvigil" CACHE PATH "Documentation directory" FORCE)
endif()
include(GNUInstallDirs)

# Compressed as Debian ships them: best compression, no name or time stamp.
function(pinvigil_gzip source output)
  add_custom_command(OUTPUT "${output}"
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip "${source}" "${output}"
    DEPENDS "${source}" VERBATIM)
endfunction()
pinvigil_gzip("${PROJECT_SOURCE_DIR}/doc/pinVigil.1" "${PROJECT_BINARY_DIR}/pinVigil.1.gz")
pinvigil_gzip("${PROJECT_SOURCE_DIR}/doc/changelog" "${PROJECT_BINARY_DIR}/changelog.gz")
add_custom_target(compressedDocs ALL DEPENDS "${PROJECT_BINARY_DIR}/pinVigil.1.gz" "${PROJECT_BINARY_DIR}/changelog.gz")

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
install(FILES "${PROJECT_BINARY_DIR}/pinVigil.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md doc/copyright "${PROJECT_BINARY_DIR}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

if(PINVIGIL_WIRINGPI_BUNDLED)
  install(TARGETS wiringPi LIBRARY DESTINATION "${privateLibDir}")
  file(RELATIVE_PATH libFromBin "/${CMAKE_INSTALL_BINDIR}" "/${privateLibDir}")
  set_target_properties(pinVigil PROPERTIES INSTALL_RPATH "$ORIGIN/${libFromBin}")
endif()

# The build tree is laid out as the install: the program in bin/, the
# stand-in in its private directory. So the program is linked with the
# RUNPATH it is installed with and runs from the build tree as it is: no
# build-tree path enters it, and no padding, which CMake would otherwise
# add for rewriting the path at install and which the loader would read as
# the working directory. A wiringPi linked from outside the loader's
# default paths (a custom prefix) is found there after install too.
set_target_properties(pinVigil PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}"
  BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH_USE_LINK_PATH ON)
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
  if("$ENV{DESTDIR}" STREQUAL "" AND NOT CPACK_GENERATOR)
    set(pinvigilInstalled ${CMAKE_INSTALL_MANIFEST_FILES})
    foreach(dir IN LISTS pinvigilNewDirs)
      list(APPEND pinvigilInstalled "${dir}/")
    endforeach()
    list(JOIN pinvigilInstalled "
" pinvigilInstalled)
    file(WRITE "${pinvigilRecord}" "${pinvigilInstalled}
")
  endif()
]])
configure_file(cmake/uninstall.cmake.in "${PROJECT_BINARY_DIR}/uninstall.cmake" @ONLY)

set(PINVIGIL_MAINTAINER "pinVigil authors <pinvigil@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pinvigil)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration of a GPIO event watcher for the Raspberry Pi")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "pinVigil creates the commented default configuration file pVigConfig of a\n"
    "GPIO event watcher in its working directory, or reads back and reports\n"
    "its first three settings: input pin, output switch and output pin.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PINVIGIL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# What dh_strip and the package's reproducibility ask beyond that, done on
# the staged files: see the script.
set(CPACK_PINVIGIL_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PINVIGIL_AR "${CMAKE_AR}")
set(CPACK_PINVIGIL_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpackProject.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpackStaged.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpackPacked.cmake")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(CMAKE_CROSSCOMPILING)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  endif()
endif()
# Debian's armhf is ARMv7; on an ARMv6 board its code stops with "Illegal
# instruction", so the package refuses to install there.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE STREQUAL "armhf")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/armhf/preinst")
endif()

if(PINVIGIL_STATIC_RUNTIME OR CMAKE_CROSSCOMPILING)
  # The program needs the C library it was built against, and wiringPi
  # unless it carries the stand-in; with the runtime dynamic, also the C++
  # runtime. Declared by hand: dpkg-shlibdeps knows only the host's
  # libraries, and it misses that packed relative relocations need a C
  # library that knows them (the one built against does).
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
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(PINVIGIL_WIRINGPI_STANDIN)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}")
  endif()
  if(PINVIGIL_WIRINGPI_STANDIN AND NOT PINVIGIL_WIRINGPI_BUNDLED)
    # Linked through the interface only: the target's wiringPi is meant.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS wiringpi)
  endif()
endif()

include(CPack)
