#include "console.h"

#include <cstdio>

#include <sys/ioctl.h>
#include <termios.h>

int _kbhit() {  // NOLINT(bugprone-reserved-identifier)
    static const int STDIN = 0;
    static bool initialized = false;

    if (!initialized) {
        // Standard input that is no terminal has no attributes to change.
        termios term{};
        if (tcgetattr(STDIN, &term) == 0) {
            term.c_lflag &= ~static_cast<tcflag_t>(ICANON);
            tcsetattr(STDIN, TCSANOW, &term);
        }
        std::setbuf(stdin, nullptr);
        initialized = true;
    }

    int bytesWaiting = 0;
    if (ioctl(STDIN, FIONREAD, &bytesWaiting) != 0) return 0;
    return bytesWaiting;
}
