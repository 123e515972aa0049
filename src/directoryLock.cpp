#include "directoryLock.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// A lock on the directory itself: it needs no file of its own that a crash
// could leave behind, and the kernel keeps it even on filesystems that
// cannot lock (FUSE), among the runs on this machine, which is all that
// matters here. The FAT driver through FUSE hands a reader wrong data while
// another run reads or writes beside it; the lock keeps that from happening
// between pinVigil runs. Ten seconds leave room for a crowd: two dozen
// runs started at once on a busy two-core machine (under emulation) took
// over two seconds to take the lock one after another.
int lockDirectory() {
    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (flock(dir, LOCK_EX | LOCK_NB) == 0) return dir;
        if (errno != EWOULDBLOCK) break;
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    close(dir);
    return -1;
}

void unlockDirectory(int lock) {
    if (lock >= 0) close(lock);
}
