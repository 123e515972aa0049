// What the end-to-end tests share: the program's texts, file helpers, and
// a fixture that runs the built program in a fresh working directory per
// case, in a world-readable directory that also holds a copy of the program
// an unprivileged user can start.
#pragma once

#include "runProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

// The program's texts, as the fixtures beside the template hold them; the
// banner's @VERSION@ is the release the program is built as (PINVIGIL_RELEASE,
// the top entry of debian/changelog).
inline std::string fixtureText(const std::string& name) {
    std::ifstream in(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("no fixture " + name + " in " FIXTURE_DIR);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline std::string bannerText() {
    std::string text = fixtureText("banner.out");
    const std::string placeholder = "@VERSION@";
    const auto at = text.find(placeholder);
    if (at == std::string::npos) throw std::runtime_error("banner.out has no " + placeholder);
    return text.replace(at, placeholder.size(), PINVIGIL_RELEASE);
}

inline const std::string banner = bannerText();
inline const std::string notFound = fixtureText("notFound.out");
inline const std::string cannotCreate = fixtureText("cannotCreate.out");
inline const std::string tornTemplate = fixtureText("tornTemplate.out");
inline const std::string unusable = fixtureText("unusable.out");
inline const std::string found = fixtureText("found.out");
inline const std::string defaultReport = fixtureText("defaultReport.out");

inline constexpr int statusOutputFailed = 97;
inline constexpr int statusUnusable = 98;
inline constexpr int statusNotCreated = 99;

// AddressSanitizer reads its options and the process's threads in /proc, so
// a program built with it cannot run where /proc is missing.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitizerNeedsProc = true;
#elif defined(__has_feature)
inline constexpr bool sanitizerNeedsProc = __has_feature(address_sanitizer);
#else
inline constexpr bool sanitizerNeedsProc = false;
#endif
inline constexpr const char* sanitizerNeedsProcReason =
    "AddressSanitizer needs /proc: the builds without it run this case";

// Words that start a program without LeakSanitizer, where the program is
// built with it: it cannot work without /proc or under strace.
inline std::vector<std::string> withoutLeakCheck() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return {"env", "ASAN_OPTIONS=" + std::string(options == nullptr ? "" : options) + ":detect_leaks=0"};
}

// True when / is a mount point, as it is outside a plain chroot: only then
// can a new mount namespace make all its mounts private at once.
inline bool rootIsAMountPoint() {
    std::ifstream info("/proc/self/mountinfo");
    for (std::string line; std::getline(info, line);) {
        // The fifth field is the mount point.
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i)
            if (i == 4 && field == "/") return true;
    }
    return false;
}

// Why a case cannot have a mount namespace of its own here, in one line;
// empty when it can. As root it always can; an ordinary user needs a user
// namespace, which a chroot cannot make.
inline std::string whyNoMountNamespace() {
    static const std::string why = [] {
        if (geteuid() == 0) return std::string();
        const RunResult tried = runProgram({"unshare", "-Urm", "true"}, "/", {});
        return tried.status == 0 ? std::string()
                                 : std::string(
                                       "an ordinary user's mount namespace needs a user namespace, which cannot "
                                       "be made here (a chroot, or user namespaces turned off)");
    }();
    return why;
}

// strace fails or kills a run at any call; a native build of the suite
// for a foreign architecture runs under qemu-user, which has no ptrace, so
// there strace cannot trace even /bin/true. Empty where it can.
inline std::string whyStraceCannotTrace() {
    static const std::string why = [] {
        const RunResult tried = runProgram({STRACE, "-qq", "-o", "/dev/null", "true"}, "/", {});
        if (tried.status == 0) return std::string();
        return "strace cannot trace here (" + tried.err.substr(0, tried.err.find('\n')) +
               "), as under qemu-user, which has no ptrace";
    }();
    return why;
}

// Where strace must name the files behind a run's descriptors (its -P
// filter, its -y decoding), which it reads in /proc, and why it cannot here.
// Without /proc the program also takes its other path, the reopen by name.
inline std::string whyStraceCannotNameFiles() {
    if (std::string why = whyStraceCannotTrace(); !why.empty()) return why;
    if (access("/proc/self/fd", F_OK) != 0)
        return "/proc is not mounted: strace names a run's files through it, and the program reopens by name";
    return {};
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The program to start, behind the emulator of a cross build (words joined by '|').
inline std::vector<std::string> command(const fs::path& program) {
    std::vector<std::string> words;
    std::istringstream emulator(PINVIGIL_EMULATOR);
    for (std::string word; std::getline(emulator, word, '|');)
        if (!word.empty()) words.push_back(word);
    words.push_back(program.string());
    return words;
}

// The names in dir, sorted: what a run left behind.
inline std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline const std::string defaultTemplate = readFile(fs::path(FIXTURE_DIR) / "pVigConfig.default");

// A world-readable directory for the whole suite, holding a copy of the
// program (and its stand-in library) that an unprivileged user can start.
class EndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "pinVigil-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        suiteDir = pattern;
        fs::permissions(suiteDir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(suiteDir / "bin");
        fs::copy_file(PINVIGIL_BINARY, suiteDir / "bin" / "pinVigil");
        if (!std::string(PINVIGIL_LIBRARY).empty())
            fs::copy_file(PINVIGIL_LIBRARY, suiteDir / "bin" / fs::path(PINVIGIL_LIBRARY).filename());
    }
    static void TearDownTestSuite() { fs::remove_all(suiteDir); }

    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        workDir = suiteDir / name;
        fs::create_directory(workDir);
    }

    [[nodiscard]] fs::path config() const { return workDir / "pVigConfig"; }

    // The working directory, closed to the unprivileged runs' writes (to
    // nobody's, or to the tester's own when the tests run as an ordinary
    // user); opened again when the case ends.
    void makeWorkDirUnwritable() {
        fs::permissions(workDir, fs::perms(0555));
        reopenWorkDir = true;
    }

    void TearDown() override {
        if (reopenWorkDir) fs::permissions(workDir, fs::perms(0755));
    }

    bool reopenWorkDir = false;

    [[nodiscard]] RunResult run(const RunOptions& options = {}) const {
        return runProgram(command(PINVIGIL_BINARY), workDir.string(), options);
    }

    // Runs the program under a tool such as strace, given by its words.
    [[nodiscard]] RunResult runUnder(const std::vector<std::string>& tool, const RunOptions& options = {}) const {
        std::vector<std::string> words = tool;
        const std::vector<std::string> program = command(PINVIGIL_BINARY);
        words.insert(words.end(), program.begin(), program.end());
        return runProgram(words, workDir.string(), options);
    }

    // Runs the program where /proc is not mounted, as in a chroot or a
    // minimal container: in a mount namespace of its own, /proc unmounted.
    // An ordinary user's tests make that namespace in a user namespace of
    // their own, where /proc cannot be unmounted: a tmpfs hides it, and the
    // program runs without the namespace's privileges, as the tester.
    // tool: the words of a tool such as strace to run the program under.
    [[nodiscard]] RunResult runWithoutProc(bool asNobody, RunOptions options = {},
                                           const std::vector<std::string>& tool = {}) const {
        const bool root = geteuid() == 0;
        // In a chroot whose root is no mount point, /proc is made private
        // before it is touched, so that nothing reaches the outer namespace.
        const bool chrooted = !rootIsAMountPoint();
        std::string hideProc = root ? "umount -l /proc" : "mount -t tmpfs noproc /proc";
        if (chrooted) hideProc = "mount --make-rprivate /proc && " + hideProc;
#ifdef REAL_WIRINGPI
        // The real wiringPi finds the board in /proc/cpuinfo, so that file
        // alone stays, on a plain tmpfs where procfs was.
        if (root) hideProc += " && mount -t tmpfs noproc /proc";
        const std::string script = "c=$(mktemp) && cat /proc/cpuinfo >\"$c\" && " + hideProc +
                                   " && cp \"$c\" /proc/cpuinfo && chmod 644 /proc/cpuinfo && rm \"$c\" &&"
                                   " exec \"$@\"";
#else
        const std::string script = hideProc + " && exec \"$@\"";
#endif
        std::vector<std::string> words = {
            "unshare", root ? "-m" : "-Urm", "--propagation", chrooted ? "unchanged" : "private", "sh", "-c", script,
            "sh"};
        const std::vector<std::string> noLeakCheck = withoutLeakCheck();
        words.insert(words.end(), noLeakCheck.begin(), noLeakCheck.end());
        words.insert(words.end(), tool.begin(), tool.end());
        fs::path program = PINVIGIL_BINARY;
        // The loader finds $ORIGIN through /proc/self/exe, so without /proc
        // a RUNPATH relative to the program is lost: the library is named
        // on the library path instead.
        options.libraryPath = fs::path(PINVIGIL_LIBRARY).parent_path().string();
        if (!root) {
            words.insert(words.end(), {"setpriv", "--inh-caps=-all", "--bounding-set=-all"});
        } else if (asNobody) {
            words.insert(words.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
            program = suiteDir / "bin" / "pinVigil";
            options.libraryPath = (suiteDir / "bin").string();
        }
        const std::vector<std::string> start = command(program);
        words.insert(words.end(), start.begin(), start.end());
        return runProgram(words, workDir.string(), options);
    }

    // Runs the program under strace, with the nth read of pVigConfig
    // failing with EIO, as on a worn SD card.
    [[nodiscard]] RunResult runWithFailingRead(int nth) const {
        std::vector<std::string> tool = withoutLeakCheck();
        tool.insert(tool.end(), {STRACE, "-qq", "-o", "/dev/null", "-P", config().string(), "-e", "trace=read", "-e",
                                 "inject=read:error=EIO:when=" + std::to_string(nth)});
        return runUnder(tool);
    }

    // A lost race made certain: strace, with the injections given, holds
    // the run back before its file takes the name; a shell writes the
    // user's file, userFile, once the run's temporary file is there, and
    // ends with the run's status.
    [[nodiscard]] RunResult runLosingTheRace(const std::string& userFile,
                                             const std::vector<std::string>& holdBack) const {
        const std::string script =
            "\"$@\" & run=$!; while [ -z \"$(ls -A)\" ]; do sleep 0.01; done;"
            " printf '%s' \"$USER_FILE\" >pVigConfig; wait $run";
        std::vector<std::string> tool = withoutLeakCheck();
        tool.insert(tool.end(), {"USER_FILE=" + userFile, "sh", "-c", script, "sh", STRACE, "-qq", "-o", "/dev/null"});
        tool.insert(tool.end(), holdBack.begin(), holdBack.end());
        return runUnder(tool);
    }

    // Runs the copy of the program as nobody; where the tests run as an
    // ordinary user, as that user, who is unprivileged already.
    [[nodiscard]] RunResult runAsNobody(RunOptions options = {}) const {
        options.dropPrivileges = true;
        options.libraryPath = (suiteDir / "bin").string();
        return runProgram(command(suiteDir / "bin" / "pinVigil"), workDir.string(), options);
    }

    static inline fs::path suiteDir;
    fs::path workDir;
};
