# Cross build for 32-bit Raspberry Pi OS (ARMv7, hard float) with Debian's
# g++-arm-linux-gnueabihf; programs built for the target run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(crossTriple arm-linux-gnueabihf)
set(crossEmulator qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
