/*
 * Builds the argument list and environment, forks, and reads the child's output and errors through
 * two pipes until both end or the time runs out. Everything that allocates is done before the
 * fork, so the child has only descriptors, directory, limits and privileges to set before it
 * execs. A failed set-up step ends the child with status 125 and a failed exec with 126, which the
 * caller sees as ordinary exit statuses.
 */
#include "runProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The loader finds $ORIGIN through /proc/self/exe, so where the suite runs
// without /proc (a plain chroot), a RUNPATH relative to the program is lost:
// there a child that is given no library path gets the directory of the
// program's library (PROGRAM_LIBRARY_DIR), as an install without /proc needs.
std::string libraryPathFor(const std::string& asked) {
    if (!asked.empty() || access("/proc/self/exe", F_OK) == 0) return asked;
    return PROGRAM_LIBRARY_DIR;
}

// An inherited LD_LIBRARY_PATH is always dropped, so an empty path leaves the variable unset
// rather than passing on the tester's own.
std::vector<std::string> childEnvironment(const std::string& asked) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "LD_LIBRARY_PATH=", 16) != 0) env.emplace_back(*entry);
    if (const std::string libraryPath = libraryPathFor(asked); !libraryPath.empty())
        env.push_back("LD_LIBRARY_PATH=" + libraryPath);
    return env;
}

// The pointers reach into the strings themselves, so the vector must outlive them and stay
// unchanged until the exec; the closing null ends the list for execvpe.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the child between fork and exec; only async-signal-safe calls.
[[noreturn]] void startChild(const std::string& workDir, const RunOptions& options, int outFd, int errFd, char** argv,
                             char** envp) {
    const int in = open(options.standardInput.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(125);
    int gone[2];
    if (options.standardOutput == "-") {
        // The pipe's original descriptor closes at exec, so the parent soon reads end of file
        // here.
        close(1);
    } else if (options.standardOutput == "|") {
        // As "pinVigil | true" once true has ended.
        if (pipe(gone) != 0 || dup2(gone[1], 1) < 0) _exit(125);
        close(gone[0]);
        close(gone[1]);
    } else if (!options.standardOutput.empty()) {
        // Opened before chdir and before privileges are dropped: a relative name counts from the
        // tests' directory, and root's rights apply. Without O_CREAT the file must exist.
        const int out = open(options.standardOutput.c_str(), O_WRONLY);
        if (out < 0 || dup2(out, 1) < 0) _exit(125);
    }
    if (chdir(workDir.c_str()) != 0) _exit(125);
    // Runs after chdir, so the program starts inside a directory that no longer has a name;
    // workDir must be absolute to mean the same place here.
    if (options.removeWorkDir && rmdir(workDir.c_str()) != 0) _exit(125);
    if (options.fileSizeLimit >= 0) {
        const auto bytes = static_cast<rlim_t>(options.fileSizeLimit);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR) _exit(125);
    }
    if (options.fileModeMask >= 0) umask(static_cast<mode_t>(options.fileModeMask));
    // An ordinary user's tests are unprivileged already, and run as they are.
    if (options.dropPrivileges && geteuid() == 0) {
        // Groups go first: after setuid the process may no longer change them.
        if (setgroups(0, nullptr) != 0 || setgid(nobodyId) != 0 || setuid(nobodyId) != 0) _exit(125);
    }
    execvpe(argv[0], argv, envp);  // an emulator is found on PATH
    _exit(126);
}

}  // namespace

RunResult runProgram(const std::vector<std::string>& command, const std::string& workDir, const RunOptions& options) {
    std::vector<std::string> args = command;
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env = childEnvironment(options.libraryPath);
    std::vector<char*> argv = pointersTo(args);
    std::vector<char*> envp = pointersTo(env);

    RunResult result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec covers the originals only; the copies dup2 makes on 1 and 2 stay open in the
    // program.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) return result;
    const pid_t child = fork();
    if (child == 0) startChild(workDir, options, outPipe[1], errPipe[1], argv.data(), envp.data());
    // While the parent held these write ends, its reads would never meet end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }

    // Fixed once, so steady output cannot extend it: with 10 seconds allowed, output after 4
    // leaves poll at most 6000 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int openPipes = 2;
    while (openPipes > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                // poll skips a negative descriptor, so the other pipe can be awaited alone.
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal, as after a timeout, keeps status -1.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}
