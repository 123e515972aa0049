/*
 * Runs external tools through runProgram to check for, mount and take down FUSE filesystems,
 * judging each step by the tool's exit status. Text carries the outcome: an empty string means
 * success, anything else is a one-line reason or a tool's collected output. The availability check
 * changes nothing on disk and leaves building the image, attaching the loop device and mounting to
 * the mount call. That call notes in a FuseMount what must be undone, and the unmount call works
 * from that record alone, emptying it as it goes.
 */
#include "fuseMount.h"

#include "runProgram.h"

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isRoot() {
    return geteuid() == 0;
}

// The initial user namespace maps every user id to itself.
bool inTheInitialUserNamespace() {
    // The identity map is the single line "0 0 4294967295": first id inside, first id outside,
    // length. A namespace made by an ordinary user maps far fewer ids, for example "0 1000 1", and
    // fails the test, as does a file that cannot be read.
    std::ifstream map("/proc/self/uid_map");
    unsigned long inside = 1;
    unsigned long outside = 1;
    unsigned long count = 0;
    return map >> inside >> outside >> count && inside == 0 && outside == 0 && count == 4294967295UL;
}

// Making a filesystem or mounting it may outlast runProgram's default of 10 seconds, so these
// tools get 60.
RunResult runTool(const std::vector<std::string>& words) {
    return runProgram(words, "/", {.timeoutSeconds = 60});
}

std::string failure(const std::string& what, const RunResult& ran) {
    return what + " failed (status " + std::to_string(ran.status) + "): " + ran.out + ran.err;
}

// A sparse image file of 16 MiB with a fresh filesystem.
std::string makeImage(const std::string& image, const std::string& mkfs) {
    const RunResult made = runTool({"truncate", "-s", "16M", image});
    if (made.status != 0) return failure("truncate", made);
    const RunResult formatted = runTool({mkfs, image});
    return formatted.status == 0 ? "" : failure(mkfs, formatted);
}

// Ties one program to the kind that needs it; a kind may have several rows, and the paths are
// fixed when the tests are built.
struct Tool {
    FuseKind kind;
    const char* name;
    const char* path;  // empty: not installed
};

// The first tool that kind needs and that is not installed; null if none.
const char* missingTool(FuseKind kind) {
    // One tool a line.
    // clang-format off
    static const Tool tools[] = {
        {FuseKind::bindfs, "bindfs", BINDFS},
        {FuseKind::fat, "fusefat", FUSEFAT},
        {FuseKind::fat, "mkfs.vfat", MKFS_VFAT},
        {FuseKind::exfat, "mount.exfat-fuse", MOUNT_EXFAT_FUSE},
        {FuseKind::exfat, "mkfs.exfat", MKFS_EXFAT},
        {FuseKind::exfat, "losetup", LOSETUP},
    };
    // clang-format on
    for (const Tool& tool : tools)
        if (tool.kind == kind && *tool.path == '\0') return tool.name;
    return nullptr;
}

}  // namespace

std::string whyFuseCannotMount(FuseKind kind) {
    if (const char* tool = missingTool(kind))
        return std::string(tool) + " is not installed (not every release has it for every architecture)";
    // Opening the device tests permission as well as presence; the descriptor is only a probe and
    // is closed again at once.
    const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        if (errno == ENOENT) return "there is no /dev/fuse here (a chroot, or a container without FUSE)";
        if (isRoot()) return "";  // a failure, not a skip: it shows in the mount
        return "FUSE is not open to this user (/dev/fuse cannot be opened)";
    }
    close(fuse);
    if (kind == FuseKind::exfat) {
        if (!isRoot()) return "exfat-fuse mounts only a block device, and a loop device needs root";
        if (access("/dev/loop-control", F_OK) != 0)
            return "exfat-fuse mounts only a block device, and there are no loop devices here (no /dev/loop-control)";
        return "";
    }
    // Root mounts directly, so the remaining checks concern only the set-user-ID helper an
    // ordinary user goes through.
    if (isRoot()) return "";
    if (*FUSERMOUNT3 == '\0' || access(FUSERMOUNT3, X_OK) != 0)
        return "FUSE needs fusermount3 for an ordinary user, and it is not installed";
    if (access("/etc/mtab", F_OK) != 0) return "fusermount3 needs /etc/mtab, which this root lacks";
    if (!inTheInitialUserNamespace())
        return "FUSE needs " FUSERMOUNT3 " set-user-ID, which a user namespace (a simulated board's) ignores";
    return "";
}

FuseMount mountFuse(FuseKind kind, const std::string& source, const std::string& point,
                    const std::vector<std::string>& options, std::string& error) {
    FuseMount mount;
    std::vector<std::string> words;
    switch (kind) {
    case FuseKind::bindfs:
        // A backing directory left from an earlier mount is accepted, so a test can mount the same
        // source again with its files in place.
        if (mkdir(source.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot make the backing directory " + source;
            return mount;
        }
        words = {BINDFS};
        // Without user_allow_other in /etc/fuse.conf an ordinary user may
        // not offer the mount to others, which bindfs asks for by default.
        if (!isRoot()) words.emplace_back("--no-allow-other");
        words.insert(words.end(), options.begin(), options.end());
        words.insert(words.end(), {source, point});
        break;
    case FuseKind::fat:
        error = makeImage(source, MKFS_VFAT);
        if (!error.empty()) return mount;
        words = {FUSEFAT, "-o", "rw+", source, point};
        break;
    case FuseKind::exfat: {
        error = makeImage(source, MKFS_EXFAT);
        if (!error.empty()) return mount;
        const RunResult loop = runTool({LOSETUP, "--find", "--show", source});
        if (loop.status != 0) {
            error = failure("losetup", loop);
            return mount;
        }
        // losetup prints the device it chose and a newline, so "/dev/loop0\n" becomes
        // "/dev/loop0". It is recorded before the mount is tried, so that a failed mount still
        // detaches it.
        mount.loopDevice = loop.out.substr(0, loop.out.find('\n'));
        words = {MOUNT_EXFAT_FUSE, mount.loopDevice, point};
        break;
    }
    }
    // Set first: a tool that fails after it has mounted (one that cannot
    // record the mount, say) must not leave the mount behind.
    mount.point = point;
    const RunResult mounted = runTool(words);
    if (mounted.status != 0) {
        error = failure(words.front(), mounted);
        // Its result is ignored because error already holds the mount tool's message, and there
        // may be nothing to unmount. The caller gets back an empty FuseMount.
        unmountFuse(mount);
    }
    return mount;
}

// Both fields are cleared whether or not the tools succeed, so a second call does nothing and
// returns true.
bool unmountFuse(FuseMount& mount) {
    bool done = true;
    if (!mount.point.empty()) {
        const std::vector<std::string> unmount =
            isRoot() ? std::vector<std::string>{"umount"} : std::vector<std::string>{FUSERMOUNT3, "-u"};
        std::vector<std::string> words = unmount;
        words.push_back(mount.point);
        if (runTool(words).status != 0) {
            // Starts again from the bare command, since words already ends with the mount point
            // and the option must come before it. The lazy form detaches a mount that is still
            // busy.
            words = unmount;
            words.insert(words.end(), {isRoot() ? "-l" : "-z", mount.point});
            done = runTool(words).status == 0;
        }
        mount.point.clear();
    }
    if (!mount.loopDevice.empty()) {
        // Comes after the unmount because the filesystem uses the device until then. The detach
        // stands left of && so that it runs even when the unmount failed.
        done = runTool({LOSETUP, "--detach", mount.loopDevice}).status == 0 && done;
        mount.loopDevice.clear();
    }
    return done;
}
