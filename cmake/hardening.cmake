# Debian's default hardening for optimised builds. Where dpkg-buildflags
# exists, the flags are the release's own, for the architecture built for:
# Debian 12 gives stack protector, format checks, fortified buffer calls
# and read-only relocations; Debian 13 adds stack clash protection,
# control-flow protection (-fcf-protection on amd64,
# -mbranch-protection=standard on arm64) and, on armhf, 64-bit file offsets
# and time. Elsewhere Debian 12's set is used. dpkg-buildflags' optimisation,
# debug and path-mapping flags are left to the build type and to the map
# below. Binding at load time (BIND_NOW) stays off, as in Debian's default:
# the statically linked C++ runtime imports about a hundred functions, and
# resolving all of them at every start would cost more than the program's
# own work. The flags apply to builds with optimisation, which
# fortification needs; the user's CFLAGS, CXXFLAGS and LDFLAGS (CMake's
# CMAKE_<LANG>_FLAGS and linker flags) are repeated after them, so that
# they still have the last word.
option(PINVIGIL_HARDENING "Build with Debian's default hardening flags" ON)

# The flags dpkg-buildflags gives for one of CFLAGS, CXXFLAGS, CPPFLAGS and
# LDFLAGS, for the Debian architecture hostArch, in result.
function(pinvigil_release_flags kind hostArch result)
  execute_process(COMMAND env "DEB_HOST_ARCH=${hostArch}" "${PINVIGIL_DPKG_BUILDFLAGS}" --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed for ${hostArch}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  list(FIND flags "-D_FORTIFY_SOURCE=2" fortified)
  if(NOT fortified EQUAL -1)
    # A compiler that defines the macro itself would warn of the redefinition.
    list(INSERT flags ${fortified} -U_FORTIFY_SOURCE)
  endif()
  set(${result} "${flags}" PARENT_SCOPE)
endfunction()

if(PINVIGIL_HARDENING)
  find_program(PINVIGIL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(PINVIGIL_DPKG_BUILDFLAGS)
    # The architecture built for: the one dpkg-buildpackage names, else the
    # compiler's target.
    set(hostArch "$ENV{DEB_HOST_ARCH}")
    if(NOT hostArch)
      execute_process(COMMAND dpkg-architecture "--target-type=${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_TARGET_ARCH
                      OUTPUT_VARIABLE hostArch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    pinvigil_release_flags(CFLAGS "${hostArch}" cFlags)
    pinvigil_release_flags(CXXFLAGS "${hostArch}" cxxFlags)
    pinvigil_release_flags(CPPFLAGS "${hostArch}" cppFlags)
    pinvigil_release_flags(LDFLAGS "${hostArch}" ldFlags)
    message(STATUS "Hardening: the flags of dpkg-buildflags for ${hostArch}")
  else()
    set(cFlags -fstack-protector-strong -Wformat -Werror=format-security)
    set(cxxFlags ${cFlags})
    set(cppFlags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    set(ldFlags -Wl,-z,relro)
    message(STATUS "Hardening: Debian 12's flags (no dpkg-buildflags)")
  endif()
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<$<AND:${optimised},$<COMPILE_LANGUAGE:C>>:${cFlags}>"
                      "$<$<AND:${optimised},$<COMPILE_LANGUAGE:CXX>>:${cxxFlags}>"
                      "$<${optimised}:${cppFlags}>")
  add_link_options("$<${optimised}:${ldFlags}>")
  foreach(lang IN ITEMS C CXX)
    separate_arguments(userFlags UNIX_COMMAND "${CMAKE_${lang}_FLAGS}")
    if(userFlags)
      add_compile_options("$<$<COMPILE_LANGUAGE:${lang}>:${userFlags}>")
    endif()
  endforeach()
  separate_arguments(userFlags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${userFlags}>")
  separate_arguments(userFlags UNIX_COMMAND "${CMAKE_SHARED_LINKER_FLAGS}")
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:${userFlags}>")
endif()

# Build paths stay out of the binaries, so that the same sources give the
# same program wherever they are built.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
