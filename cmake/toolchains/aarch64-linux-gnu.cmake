# Cross build for 64-bit Raspberry Pi OS with Debian's g++-aarch64-linux-gnu;
# programs built for the target run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(crossTriple aarch64-linux-gnu)
set(crossEmulator qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
