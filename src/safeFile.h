// Opening and creating files by name so that a run never blocks on, alters
// or replaces what it finds there, and a file it creates appears under its
// name only when it is whole and on disk.
#pragma once

#include <iosfwd>

enum class OpenResult {
    opened,    // a regular file, open for reading
    missing,   // nothing stands under the name, or the file it named is gone
    unusable,  // something else does: a directory, FIFO, device, dangling link, or no read access
};

struct OpenedFile {
    OpenResult result;
    int fd;  // the open descriptor when opened, else -1
};

// Opens name for reading if, and only if, it is a regular file (a link to
// one included). What stands under the name is judged by what was opened,
// and only a regular file is ever opened for reading: a FIFO or device is
// never opened. A dangling link counts as unusable, not as missing; a
// regular file that is gone by the time it is opened (a FUSE filesystem's
// cache still had its name) counts as missing.
OpenedFile openRegularFile(const char* name);

enum class CreateResult {
    created,     // the file stands under its name, whole and synced
    nameTaken,   // something appeared under the name meanwhile; it was left alone
    notCreated,  // no file could be made in the directory
    notWritten,  // writing or syncing the data failed
};

// Writes a new file through write and gives it name without replacing
// anything. The data goes to a hidden temporary file beside it
// (".<name>.<pid>.<n>") that is synced before it takes the name, by a
// rename that never replaces or, where the filesystem refuses that (NFS,
// FUSE), by a hard link. Where hard links are refused too (FAT and exFAT
// through FUSE), a plain rename gives it the name once the name is seen to
// be free just before. The file, then the directory, is synced after. The
// temporary file never outlives the call.
CreateResult createWholeFile(const char* name, void (*write)(std::ostream& out));
