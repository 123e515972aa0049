// FUSE filesystems for the tests, mounted over a directory by root or by an
// ordinary user: bindfs over a backing directory, and FAT and exFAT images
// as Pi users meet them on USB sticks and SD cards.
#pragma once

#include <string>
#include <vector>

enum class FuseKind { bindfs, fat, exfat };

struct FuseMount {
    std::string point;       // empty: nothing mounted
    std::string loopDevice;  // the exFAT image's loop device, if one was set up
};

// Why this user cannot mount kind here, in one line; empty when it can.
// What only root has is never missing for root, and what a machine has is
// never missing there: a failed mount is then a failure, not a skip. What
// is missing is a tool, /dev/fuse or the loop devices (a chroot, a
// container), and for an ordinary user what fusermount3 needs.
std::string whyFuseCannotMount(FuseKind kind);

// Mounts kind over point. source is the backing directory for bindfs and
// the image file for FAT and exFAT, either made here. options are further bindfs
// options. On failure, error says why and nothing stays mounted.
FuseMount mountFuse(FuseKind kind, const std::string& source, const std::string& point,
                    const std::vector<std::string>& options, std::string& error);

// Unmounts, lazily if it must, and detaches the loop device. True when done.
bool unmountFuse(FuseMount& mount);
