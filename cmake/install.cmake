# Installation and the Debian package (cpack -G DEB in the build directory).
# The stand-in libwiringPi, when built, goes to a private directory that
# only pinVigil finds, through a RUNPATH relative to the executable: it never
# poses as the system's libwiringPi.

# Documentation under the package's name; an empty entry, as GoogleTest's
# build may leave it, means the default too.
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR "share/doc/pinvigil" CACHE PATH "Documentation directory" FORCE)
endif()
include(GNUInstallDirs)

install(TARGETS pinVigil RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES doc/pinVigil.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(privateLibDir "${CMAKE_INSTALL_LIBDIR}/pinVigil")
if(PINVIGIL_WIRINGPI_STANDIN)
  install(TARGETS wiringPi LIBRARY DESTINATION "${privateLibDir}")
  file(RELATIVE_PATH libFromBin "/${CMAKE_INSTALL_BINDIR}" "/${privateLibDir}")
  set_target_properties(pinVigil PROPERTIES INSTALL_RPATH "$ORIGIN/${libFromBin}")
endif()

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

if(CMAKE_CROSSCOMPILING)
  # dpkg-shlibdeps knows only the host's libraries: declare what the
  # program needs (the C library of Debian 12's cross toolchains, which it
  # was built against, and the rest).
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  endif()
  set(depends "libc6 (>= 2.36)")
  if(NOT PINVIGIL_STATIC_RUNTIME)
    list(APPEND depends "libstdc++6 (>= 12)" "libgcc-s1")
  endif()
  if(NOT PINVIGIL_WIRINGPI_STANDIN)
    list(APPEND depends wiringpi)
  endif()
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Packed relative relocations need a loader that knows them; shlibdeps
  # sees only symbol versions.
  if(PINVIGIL_HAVE_PACKED_RELOCS)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
  endif()
  if(PINVIGIL_WIRINGPI_STANDIN)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}")
  endif()
endif()

include(CPack)
