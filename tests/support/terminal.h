// A pseudo-terminal for the tests that need one, where the machine can give
// it: a chroot or a container may have no /dev/pts.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include <pty.h>

// Opens a pseudo-terminal pair; empty when done, else why not, in one line.
inline std::string openTerminal(int& master, int& slave) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) return "";
    return std::string("no pseudo-terminal can be opened here (") + std::strerror(errno) +
           "): /dev/ptmx or /dev/pts is missing, as in a plain chroot";
}
