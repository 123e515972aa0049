// Starts a program as a child process in a given working directory, with the
// circumstances a test asks for, and collects what it printed and its status.
#pragma once

#include <string>
#include <vector>

struct RunOptions {
    std::vector<std::string> args{};
    std::string libraryPath{};  // LD_LIBRARY_PATH for the child; empty: unset
    std::string standardInput = "/dev/null";
    // A file to write to instead of the pipe; "-": closed; "|": a pipe whose reader is gone.
    std::string standardOutput{};
    bool dropPrivileges = false;  // run as nobody (uid and gid 65534) when root; else as the tester
    bool removeWorkDir = false;   // remove the (empty) working directory before the start
    long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes, SIGXFSZ at its default; -1: inherited
    int fileModeMask = -1;        // the child's umask; -1: inherited
    int timeoutSeconds = 10;
};

struct RunResult {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    bool timedOut = false;
    std::string out;
    std::string err;
};

// command: the program, after the words of an emulator that starts it, if any.
RunResult runProgram(const std::vector<std::string>& command, const std::string& workDir, const RunOptions& options);

// The user and group that unprivileged runs use.
inline constexpr unsigned nobodyId = 65534;
