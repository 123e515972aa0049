# Cross build for Debian's armel (ARMv5TE, soft float), whose packages run
# on the ARMv6 boards: the Pi Zero, Zero W and Pi 1. Programs built for the
# target run under qemu-arm with the Pi 1's ARM1176, so that an instruction
# the board lacks stops the tests as it would stop the board.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(crossTriple arm-linux-gnueabi)
set(crossEmulator qemu-arm -cpu arm1176)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
