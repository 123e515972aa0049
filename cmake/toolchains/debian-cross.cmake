# Shared part of the cross toolchain files: Debian's cross compilers for
# crossTriple, the libraries and headers of /usr/<triple> only, and
# qemu-user (crossEmulator), so that the tests built for the target run on
# this machine.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${crossTriple}-gcc)
set(CMAKE_CXX_COMPILER ${crossTriple}-g++)

# Prefixes given in CMAKE_PREFIX_PATH, such as a wiringPi built for the
# target, are searched as they stand.
set(CMAKE_FIND_ROOT_PATH /usr/${crossTriple} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's programs run against one C library, loader included: the
# target's multiarch runtime where it is installed (libc6:<arch> and
# libstdc++6:<arch>, as the real wiringPi's libcrypt brings the first), else
# the cross toolchain's, with /usr/<triple> as the emulator's root. Mixing
# the two, as the cross root would once the loader cache lists the
# multiarch libraries, hangs programs.
if(EXISTS "/usr/lib/${crossTriple}/libc.so.6")
  if(NOT EXISTS "/usr/lib/${crossTriple}/libstdc++.so.6")
    message(WARNING "The multiarch C library for ${crossTriple} is installed, but not its C++ library: "
                    "programs built for the target, such as the tests, need libstdc++6 for that "
                    "architecture (e.g. libstdc++6:arm64) to run here")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${crossEmulator})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${crossEmulator} -L /usr/${crossTriple})
endif()
