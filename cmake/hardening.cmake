# Debian's default hardening for optimised builds, the flags dpkg-buildflags
# gives on Debian 12: stack protector, format checks, fortified buffer
# calls and read-only relocations. Binding at load time (BIND_NOW) stays
# off, as in Debian's default: the statically linked C++ runtime imports
# about a hundred functions, and resolving all of them at every start
# would cost more than the program's own work. The flags apply to builds
# with optimisation, which fortification needs; the user's CFLAGS,
# CXXFLAGS and LDFLAGS (CMake's CMAKE_<LANG>_FLAGS and linker flags) are
# repeated after them, so that they still have the last word.
option(PINVIGIL_HARDENING "Build with Debian's default hardening flags" ON)
if(PINVIGIL_HARDENING)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options(
    "$<${optimised}:-fstack-protector-strong;-Wformat;-Werror=format-security;-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options("$<${optimised}:LINKER:-z,relro>")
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
