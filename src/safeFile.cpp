#include "safeFile.h"

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ext/stdio_filebuf.h>

namespace {

// True when name itself is a symbolic link, looked at without following it.
bool isSymbolicLink(const char* name) {
    const int fd = open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool link = fstat(fd, &info) == 0 && S_ISLNK(info.st_mode);
    close(fd);
    return link;
}

// The temporary file, created as the final file would be (0666 less the
// umask, or as the directory's default ACL says). A name left by an earlier
// run that was killed is skipped.
int createTemporary(const char* name, std::string& temporary) {
    std::string stem(".");
    stem.append(name).append(".").append(std::to_string(getpid())).append(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(attempt);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAndSync(int fd, void (*write)(std::ostream& out)) {
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::out);
    std::ostream out(&buffer);
    write(out);
    out.flush();
    return out && fsync(fd) == 0 && buffer.close() != nullptr;
}

// Makes the new name durable. Its failure is not reported: the file under
// the name is whole either way, and a power cut could at worst undo the
// creation, which leaves no file.
void syncWorkingDirectory() {
    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

}  // namespace

OpenedFile openRegularFile(const char* name) {
    // O_PATH opens nothing for I/O: a FIFO cannot block it, and a device
    // driver is never asked to open.
    const int path = open(name, O_PATH | O_CLOEXEC);
    if (path < 0) {
        const bool missing = errno == ENOENT && !isSymbolicLink(name);
        return {missing ? OpenResult::missing : OpenResult::unusable, -1};
    }
    struct stat info {};
    int fd = -1;
    if (fstat(path, &info) == 0 && S_ISREG(info.st_mode)) {
        // Reopening through the descriptor reaches the very file just
        // judged, with the usual check of the read permission.
        const std::string self = std::string("/proc/self/fd/").append(std::to_string(path));
        fd = open(self.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    }
    close(path);
    return {fd < 0 ? OpenResult::unusable : OpenResult::opened, fd};
}

CreateResult createWholeFile(const char* name, void (*write)(std::ostream& out)) {
    std::string temporary;
    const int fd = createTemporary(name, temporary);
    if (fd < 0) return CreateResult::notCreated;
    if (!writeAndSync(fd, write)) {
        unlink(temporary.c_str());
        return CreateResult::notWritten;
    }
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name, RENAME_NOREPLACE) != 0) {
        const bool taken = errno == EEXIST;
        unlink(temporary.c_str());
        return taken ? CreateResult::nameTaken : CreateResult::notCreated;
    }
    syncWorkingDirectory();
    return CreateResult::created;
}
