#include "safeFile.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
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

// The stream writes through a copy of fd, which stays open for the sync
// after the naming.
bool writeAndSync(int fd, void (*write)(std::ostream& out)) {
    __gnu_cxx::stdio_filebuf<char> buffer(dup(fd), std::ios::out);
    std::ostream out(&buffer);
    write(out);
    out.flush();
    return out && buffer.close() != nullptr && fsync(fd) == 0;
}

// What became of giving the written file its name.
enum class Naming {
    named,        // the file stands under the name
    taken,        // something else already does
    unsupported,  // the filesystem cannot do it this way
    failed,       // any other error
};

Naming namingAfter(int error, std::initializer_list<int> unsupported) {
    if (error == EEXIST) return Naming::taken;
    for (const int code : unsupported)
        if (error == code) return Naming::unsupported;
    return Naming::failed;
}

// Atomic, and never replaces what stands under the name. NFS and most
// FUSE filesystems refuse the flag (EINVAL).
Naming renameWithoutReplacing(const std::string& temporary, const char* name) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name, RENAME_NOREPLACE) == 0) return Naming::named;
    return namingAfter(errno, {EINVAL, ENOSYS});
}

// Just as atomic and never replacing, on NFS too; the caller removes the
// temporary name once the file is closed. Filesystems without hard links
// refuse it (EPERM, EOPNOTSUPP).
Naming linkTheName(const std::string& temporary, const char* name) {
    if (linkat(AT_FDCWD, temporary.c_str(), AT_FDCWD, name, 0) != 0)
        return namingAfter(errno, {EPERM, EOPNOTSUPP, ENOSYS, EINVAL});
    return Naming::named;
}

// Where neither can be had (FAT and exFAT through FUSE), a plain rename
// gives the name once it is seen to be free just before. The file still
// appears whole or not at all; only a file that another program puts under
// the name between the look and the rename would be replaced.
Naming renameIfStillMissing(const std::string& temporary, const char* name) {
    struct stat present {};
    if (fstatat(AT_FDCWD, name, &present, AT_SYMLINK_NOFOLLOW) == 0) return Naming::taken;
    if (errno != ENOENT) return Naming::failed;
    if (rename(temporary.c_str(), name) == 0) return Naming::named;
    return namingAfter(errno, {});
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

// Without /proc the name is opened again, and the descriptor is kept only
// if it reaches the very file judged. O_NONBLOCK keeps a FIFO that took the
// name meanwhile from blocking the open.
int reopenByName(const char* name, const struct stat& judged, bool& vanished) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        vanished = errno == ENOENT;
        return -1;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_dev != judged.st_dev || opened.st_ino != judged.st_ino ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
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
    bool vanished = false;
    if (fstat(path, &info) == 0 && S_ISREG(info.st_mode)) {
        // Reopening through the descriptor reaches the very file just
        // judged, with the usual check of the read permission.
        const std::string self = std::string("/proc/self/fd/").append(std::to_string(path));
        fd = open(self.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // With /proc there, the file itself is gone: a FUSE filesystem
            // still knew the name from its cache, but the server or the
            // backing directory no longer has it. Without /proc, the name
            // is tried instead.
            struct stat link {};
            if (lstat(self.c_str(), &link) == 0) {
                vanished = true;
            } else {
                fd = reopenByName(name, info, vanished);
            }
        }
    }
    close(path);
    if (vanished) return {OpenResult::missing, -1};
    return {fd < 0 ? OpenResult::unusable : OpenResult::opened, fd};
}

CreateResult createWholeFile(const char* name, void (*write)(std::ostream& out)) {
    std::string temporary;
    const int fd = createTemporary(name, temporary);
    if (fd < 0) return CreateResult::notCreated;
    const bool written = writeAndSync(fd, write);
    Naming naming = Naming::failed;
    bool linked = false;
    if (written) {
        naming = renameWithoutReplacing(temporary, name);
        if (naming == Naming::unsupported) {
            naming = linkTheName(temporary, name);
            linked = naming == Naming::named;
        }
        if (naming == Naming::unsupported) naming = renameIfStillMissing(temporary, name);
        // Synced again once named: on FAT the file's size and first cluster
        // live in the directory entry that the naming made, which the
        // directory's sync leaves as the rename left it (empty).
        if (naming == Naming::named) fsync(fd);
    }
    // Closed before its temporary name goes: a FUSE filesystem keeps an open
    // file that it is asked to remove under a hidden name of its own.
    close(fd);
    if (naming != Naming::named || linked) unlink(temporary.c_str());
    if (!written) return CreateResult::notWritten;
    switch (naming) {
    case Naming::named: syncWorkingDirectory(); return CreateResult::created;
    case Naming::taken: return CreateResult::nameTaken;
    case Naming::failed:
    case Naming::unsupported: break;
    }
    return CreateResult::notCreated;
}
