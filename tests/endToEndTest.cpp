// The built program, run in a fresh working directory per case: what it
// prints, its exit status and what it leaves in the directory.
#include "endToEnd.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The cases whose outcome depends on the board: the real wiringPi's set-up
// on it, as root, as another user and without /proc, and its failure
// without the board's GPIO memory. ctest labels this suite's cases "board"
// (tests/CMakeLists.txt), and the board runs choose them by that label.
class OnBoard : public EndToEnd {};

TEST_F(OnBoard, FirstRunCreatesTheDefaultTemplate) {
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + notFound);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(config()), defaultTemplate);
    EXPECT_EQ(entries(workDir), std::vector<std::string>{"pVigConfig"});
}

// The template is created as any new file is: 0666 less the umask.
TEST_F(EndToEnd, TemplateModeFollowsTheUmask) {
    const struct {
        int mask;
        fs::perms mode;
    } cases[] = {{0022, fs::perms(0644)}, {0002, fs::perms(0664)}, {0077, fs::perms(0600)}, {0, fs::perms(0666)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        fs::remove(config());
        ASSERT_EQ(run({.fileModeMask = c.mask}).status, 0);
        EXPECT_EQ(fs::status(config()).permissions(), c.mode);
    }
}

TEST_F(OnBoard, SecondRunReportsTheDefaults) {
    ASSERT_EQ(run().status, 0);
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + found + defaultReport);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

TEST_F(EndToEnd, ReportsEditedValues) {
    writeFile(config(), "#mine\n17\n#\n0\n#\n-2\n");
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + found + "Eingang : 17\nwird ein Ausgang gesetzt : 0\nAusgang : -2\n");
}

TEST_F(EndToEnd, LongCommentLinesDoNotHideTheSettingsAfterThem) {
    fs::copy_file(fs::path(FIXTURE_DIR) / "long-comment.pVigConfig", config());
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + found + "Eingang : 7\nwird ein Ausgang gesetzt : 1\nAusgang : 3\n");
}

TEST_F(EndToEnd, ArgumentsChangeNothing) {
    const RunOptions withArguments{.args = {"--help", "-v", "pVigConfig", "", "ü"}};
    const RunResult first = run(withArguments);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, banner + notFound);
    EXPECT_EQ(readFile(config()), defaultTemplate);
    const RunResult second = run(withArguments);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, banner + found + defaultReport);
    EXPECT_EQ(second.err, "");
}

TEST_F(EndToEnd, LeavesTheTerminalInLineByLineInput) {
    int master = -1;
    int slave = -1;
    if (const std::string why = openTerminal(master, slave); !why.empty()) GTEST_SKIP() << why;
    writeFile(config(), "1\n2\n3\n");
    char terminal[64] = {};
    ASSERT_EQ(ttyname_r(slave, terminal, sizeof terminal), 0);
    const RunResult result = run({.standardInput = terminal});
    termios term{};
    ASSERT_EQ(tcgetattr(slave, &term), 0);
    EXPECT_NE(term.c_lflag & ICANON, 0U);
    EXPECT_EQ(result.status, 0);
    close(master);
    close(slave);
}

TEST_F(OnBoard, UnprivilegedUserCreatesAndReadsTheTemplate) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown(workDir.c_str(), nobodyId, nobodyId), 0);
    }
    EXPECT_EQ(runAsNobody().out, banner + notFound);
    EXPECT_EQ(readFile(config()), defaultTemplate);
    const RunResult second = runAsNobody();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, banner + found + defaultReport);
}

TEST_F(EndToEnd, UnwritableDirectoryEndsWith99AndLeavesNoFile) {
    makeWorkDirUnwritable();
    const RunResult result = runAsNobody();
    EXPECT_EQ(result.status, statusNotCreated);
    EXPECT_EQ(result.out, banner + notFound + cannotCreate);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(entries(workDir), std::vector<std::string>{});
}

TEST_F(EndToEnd, RemovedWorkingDirectoryEndsWith99) {
    fs::path gone = workDir / "gone";
    fs::create_directory(gone);
    const RunResult result = runProgram(command(PINVIGIL_BINARY), gone.string(), {.removeWorkDir = true});
    EXPECT_EQ(result.status, statusNotCreated);
    EXPECT_EQ(result.out, banner + notFound + cannotCreate);
    EXPECT_EQ(result.err, "");
}

TEST_F(EndToEnd, GpioFailureEndsWith1AfterTheBannerAlone) {
    const RunResult result = run({.libraryPath = FAILING_GPIO_DIR});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(entries(workDir), std::vector<std::string>{});
}

TEST_F(EndToEnd, GpioFailureLeavesAnExistingFileUnread) {
    writeFile(config(), "1\n2\n3\n");
    const RunResult result = run({.libraryPath = FAILING_GPIO_DIR});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
}

#ifdef REAL_WIRINGPI
// The real wiringPi ends the process itself, with status 1, where it finds
// no Raspberry Pi or cannot open its GPIO memory; its message on standard
// error is its own. The board without GPIO memory is the one simulated.
TEST_F(OnBoard, RealLibraryFailureEndsWith1AfterTheBannerAlone) {
    const char* simulated = std::getenv("SIMULATED_PI_BOARD");
    const std::string withoutGpio = std::string(simulated != nullptr ? simulated : "pi4b") + "-nogpio";
    for (const std::string& board : {std::string("none"), withoutGpio}) {
        SCOPED_TRACE(board);
        const RunResult result = runUnder({SIMULATED_PI, board});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, banner);
        EXPECT_NE(result.err, "");
        EXPECT_EQ(entries(workDir), std::vector<std::string>{});
    }
}
#endif

// A file-size limit below the template's size, as "ulimit -f 1" sets, with
// SIGXFSZ at its default: the write fails instead of killing the run.
TEST_F(EndToEnd, TemplateThatCannotBeWrittenWholeIsRemoved) {
    const RunResult result = run({.fileSizeLimit = 1024});
    EXPECT_EQ(result.status, statusNotCreated);
    EXPECT_EQ(result.out, banner + notFound + tornTemplate);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(entries(workDir), std::vector<std::string>{});
    // The next run starts afresh instead of reading a torn file.
    EXPECT_EQ(run().out, banner + notFound);
    EXPECT_EQ(readFile(config()), defaultTemplate);
    EXPECT_EQ(entries(workDir), std::vector<std::string>{"pVigConfig"});
}

// The library search paths a binary carries (RUNPATH and RPATH), as
// readelf shows them.
std::vector<std::string> searchPathsOf(const fs::path& binary) {
    const RunResult shown = runProgram({READELF, "-d", binary.string()}, "/", {});
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::vector<std::string> paths;
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find("path: [");
        if (open == std::string::npos) continue;
        std::istringstream joined(line.substr(open + 7, line.rfind(']') - open - 7));
        for (std::string entry; std::getline(joined, entry, ':');)
            paths.push_back(entry);
        if (line.ends_with(":]")) paths.emplace_back();  // getline drops a last, empty entry
    }
    return paths;
}

// An empty or relative entry would make the loader search the working
// directory, which the program runs in by design.
TEST_F(EndToEnd, SearchesForLibrariesOnlyInFixedDirectories) {
    for (const fs::path& binary : {fs::path(PINVIGIL_BINARY), fs::path(PINVIGIL_LIBRARY)}) {
        SCOPED_TRACE(binary.string());
        for (const std::string& entry : searchPathsOf(binary))
            EXPECT_TRUE(entry.starts_with("/") || entry.starts_with("$ORIGIN")) << "entry \"" << entry << "\"";
    }
    EXPECT_FALSE(searchPathsOf(PINVIGIL_BINARY).empty()) << "the program cannot find its wiringPi by itself";
}

// Libraries left in the working directory are never loaded: here a
// wiringPi whose set-up fails, and the same file posing as the C library.
TEST_F(EndToEnd, LibrariesPlantedInTheWorkingDirectoryAreNotLoaded) {
    for (const fs::directory_entry& library : fs::directory_iterator(FAILING_GPIO_DIR)) {
        fs::copy_file(library.path(), workDir / library.path().filename());
        fs::copy_file(library.path(), workDir / "libc.so.6", fs::copy_options::overwrite_existing);
    }
    const std::vector<std::string> planted = entries(workDir);
    const RunResult first = run();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, banner + notFound);
    EXPECT_EQ(readFile(config()), defaultTemplate);
    const RunResult second = run();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, banner + found + defaultReport);
    EXPECT_EQ(planted.size(), 2U);
}

TEST_F(EndToEnd, LinkToARegularFileIsReadAsUsual) {
    writeFile(workDir / "settings", "3\n1\n4\n");
    fs::create_symlink("settings", config());
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + found + "Eingang : 3\nwird ein Ausgang gesetzt : 1\nAusgang : 4\n");
    EXPECT_EQ(readFile(workDir / "settings"), "3\n1\n4\n");
}

TEST_F(OnBoard, WithoutProcAReadableFileIsReported) {
    if (sanitizerNeedsProc) GTEST_SKIP() << sanitizerNeedsProcReason;
    if (const std::string why = whyNoMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    writeFile(config(), "3\n1\n4\n");
    const RunResult result = runWithoutProc(false);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, banner + found + "Eingang : 3\nwird ein Ausgang gesetzt : 1\nAusgang : 4\n");
    fs::remove(config());
    EXPECT_EQ(runWithoutProc(false).out, banner + notFound);
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

// Without /proc the file judged is opened again by name. Where it is gone
// by then, it is missing, not unusable, and the run goes on to create it:
// here it is back when the creation looks (strace only made the reopen
// fail), so the run reads it, as after a lost race.
TEST_F(EndToEnd, WithoutProcAFileGoneAtTheReopenIsMissing) {
    if (const std::string why = whyStraceCannotTrace(); !why.empty()) GTEST_SKIP() << why;
    if (sanitizerNeedsProc) GTEST_SKIP() << sanitizerNeedsProcReason;
    if (const std::string why = whyNoMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    writeFile(config(), "3\n1\n4\n");
    const RunResult result = runWithoutProc(false, {},
                                            {STRACE, "-qq", "-o", "/dev/null", "-P", "pVigConfig", "-e", "trace=openat",
                                             "-e", "inject=openat:error=ENOENT:when=2"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, banner + notFound + found + "Eingang : 3\nwird ein Ausgang gesetzt : 1\nAusgang : 4\n");
    EXPECT_EQ(readFile(config()), "3\n1\n4\n");
}

// Runs in one directory lock it in turn; a lock that another program keeps
// delays a run by ten seconds at most, and it then does its work all the
// same.
TEST_F(EndToEnd, ALockKeptByAnotherProgramDoesNotStopTheRun) {
    const int dir = open(workDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool kept = dir >= 0 && flock(dir, LOCK_EX) == 0;
    const RunResult first = run({.timeoutSeconds = 30});
    if (dir >= 0) close(dir);
    const RunResult second = run();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(first.timedOut);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, banner + notFound);
    EXPECT_EQ(second.out, banner + found + defaultReport);
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

// A run waits while another holds the directory's lock: for over a second
// it has created nothing there, and once the lock goes it does its work
// at once, long before the ten seconds after which it would go on anyway.
TEST_F(EndToEnd, ALockHeldByAnotherRunMakesTheRunWaitUntilItGoes) {
    using std::chrono::steady_clock;
    const int dir = open(workDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    ASSERT_EQ(flock(dir, LOCK_EX), 0);
    std::future<RunResult> waiting = std::async(std::launch::async, [this] { return run({.timeoutSeconds = 30}); });
    const bool stillWaiting = waiting.wait_for(std::chrono::milliseconds(1500)) == std::future_status::timeout;
    const std::vector<std::string> meanwhile = entries(workDir);
    const steady_clock::time_point released = steady_clock::now();
    close(dir);
    const RunResult result = waiting.get();
    const auto afterRelease = std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - released);
    EXPECT_TRUE(stillWaiting) << "the run ended while the lock was held: " << result.out;
    EXPECT_EQ(meanwhile, std::vector<std::string>{}) << "the run wrote while the lock was held";
    EXPECT_LT(afterRelease.count(), 6000) << "the run did not go on once the lock was gone";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + notFound);
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

// What the working directory holds when a run starts.
enum class Start { noFile, readableFile, unusableFile, unwritableDir, gpioFails };

struct LostOutputCase {
    const char* name;
    const char* standardOutput;  // "-": closed; "|": a pipe whose reader is gone
    Start start;
    int status;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) {
    *os << c.name;
}

// Output that cannot be written fails a run that would otherwise succeed;
// a run that fails anyway keeps its own status.
const LostOutputCase lostOutputCases[] = {
    {"CreatedWithOutputToAFullDevice", "/dev/full", Start::noFile, statusOutputFailed},
    {"CreatedWithOutputClosed", "-", Start::noFile, statusOutputFailed},
    {"ReportedToAFullDevice", "/dev/full", Start::readableFile, statusOutputFailed},
    {"ReportedWithOutputClosed", "-", Start::readableFile, statusOutputFailed},
    {"CreatedWithTheReaderGone", "|", Start::noFile, statusOutputFailed},
    {"ReportedWithTheReaderGone", "|", Start::readableFile, statusOutputFailed},
    {"UnusableFileKeeps98WithTheReaderGone", "|", Start::unusableFile, statusUnusable},
    {"GpioFailureKeeps1", "/dev/full", Start::gpioFails, 1},
    {"UnusableFileKeeps98", "-", Start::unusableFile, statusUnusable},
    {"UncreatableFileKeeps99", "/dev/full", Start::unwritableDir, statusNotCreated},
};

class LostOutput : public EndToEnd, public testing::WithParamInterface<LostOutputCase> {};

TEST_P(LostOutput, EndsWithItsStatusAndLeavesTheFileSound) {
    const LostOutputCase& c = GetParam();
    if (c.standardOutput == std::string("/dev/full") && access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "there is no /dev/full here, as in a plain chroot";
    RunOptions options{.standardOutput = c.standardOutput};
    if (c.start == Start::readableFile) writeFile(config(), "3\n1\n4\n");
    if (c.start == Start::unusableFile) fs::create_directory(config());
    if (c.start == Start::gpioFails) options.libraryPath = FAILING_GPIO_DIR;
    if (c.start == Start::unwritableDir) makeWorkDirUnwritable();
    const RunResult result = c.start == Start::unwritableDir ? runAsNobody(options) : run(options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "");
    switch (c.start) {
    case Start::noFile: EXPECT_EQ(readFile(config()), defaultTemplate); break;
    case Start::readableFile: EXPECT_EQ(readFile(config()), "3\n1\n4\n"); break;
    case Start::unusableFile: EXPECT_TRUE(fs::is_directory(config())); break;
    case Start::unwritableDir:
    case Start::gpioFails: EXPECT_EQ(entries(workDir), std::vector<std::string>{}); break;
    }
    if (c.start != Start::unusableFile && c.start != Start::noFile) return;
    EXPECT_EQ(entries(workDir), std::vector<std::string>{"pVigConfig"});
}

INSTANTIATE_TEST_SUITE_P(Cases, LostOutput, testing::ValuesIn(lostOutputCases),
                         [](const testing::TestParamInfo<LostOutputCase>& info) { return info.param.name; });

struct ReadErrorCase {
    const char* name;
    std::string file;
    int failingRead;     // which read of the file fails with EIO, 1 for the first
    std::string report;  // what is printed before the error
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// A stream reads the file in blocks of 8191 bytes: the later cases put the
// error past the first block, inside a comment or inside an overlong line.
std::string comments(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text.append("#").append(98, 'c').append("\n");
    return text;
}

const ReadErrorCase readErrorCases[] = {
    {"AtTheFirstRead", defaultTemplate, 1, ""},
    {"InACommentAfterTheFirstSetting", "1\n" + comments(20000) + "2\n3\n", 2, "Eingang : 1\n"},
    {"InAnOverlongLine", "1\n2\n#" + std::string(20000, 'c') + "\n3\n", 2,
     "Eingang : 1\nwird ein Ausgang gesetzt : 2\n"},
};

class ReadError : public EndToEnd, public testing::WithParamInterface<ReadErrorCase> {};

// An I/O error, as a worn SD card gives, ends the report where it struck:
// nothing after it is read or reported, and the run ends as for an
// unreadable file. Only reads of pVigConfig fail.
TEST_P(ReadError, EndsTheReportWith98) {
    if (const std::string why = whyStraceCannotNameFiles(); !why.empty()) GTEST_SKIP() << why;
    const ReadErrorCase& c = GetParam();
    writeFile(config(), c.file);
    const RunResult result = runWithFailingRead(c.failingRead);
    EXPECT_EQ(result.status, statusUnusable) << result.err;
    EXPECT_EQ(result.out, banner + found + c.report + unusable);
    EXPECT_EQ(readFile(config()), c.file);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadError, testing::ValuesIn(readErrorCases),
                         [](const testing::TestParamInfo<ReadErrorCase>& info) { return info.param.name; });

// What stands at a path, to show that a run left it as it was.
std::string describe(const fs::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return "nothing";
    std::string text = std::to_string(info.st_mode);
    text.append(" ").append(std::to_string(info.st_ino));
    if (S_ISLNK(info.st_mode)) text.append(" -> ").append(fs::read_symlink(path).string());
    if (S_ISREG(info.st_mode)) text.append(" ").append(readFile(path));
    return text;
}

// Without /proc the file judged is opened again by name. What is swapped
// in under the name in between, a FIFO or another file, is never read: the
// run ends with 98 at once, reports nothing of it, and leaves it as it is.
// strace holds the reopen back for three seconds, and the name is swapped
// as soon as its trace shows the open that the judgement made, ended.
struct SwapCase {
    const char* name;
    void (*make)(const fs::path& path);
};

void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

const SwapCase swapCases[] = {
    {"Fifo", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
    {"OtherFile", [](const fs::path& path) { writeFile(path, "9\n8\n7\n"); }},
};

class SwappedBeforeTheReopen : public EndToEnd, public testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedBeforeTheReopen, IsNeverReadAndEndsWith98) {
    if (const std::string why = whyStraceCannotTrace(); !why.empty()) GTEST_SKIP() << why;
    if (sanitizerNeedsProc) GTEST_SKIP() << sanitizerNeedsProcReason;
    if (const std::string why = whyNoMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    writeFile(config(), "3\n1\n4\n");
    const fs::path traced = workDir.string() + ".trace";
    std::future<RunResult> running = std::async(std::launch::async, [&] {
        return runWithoutProc(false, {.timeoutSeconds = 30},
                              {STRACE, "-qq", "-o", traced.string(), "-P", "pVigConfig", "-e", "trace=openat", "-e",
                               "inject=openat:delay_enter=3000000:when=2"});
    });
    // strace may write a call's line as the call begins: the judgement is
    // done once its result is there.
    bool judged = false;
    for (int wait = 0; wait < 2000 && !judged; ++wait) {
        judged = readFile(traced).find("O_PATH) = ") != std::string::npos;
        if (!judged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const fs::path swapped = workDir / "swapped";
    GetParam().make(swapped);
    fs::rename(swapped, config());
    const std::string before = describe(config());
    const RunResult result = running.get();
    ASSERT_TRUE(judged) << "the trace never showed the judgement's open";
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, statusUnusable) << result.err;
    EXPECT_EQ(result.out, banner + unusable);
    EXPECT_EQ(describe(config()), before);
    EXPECT_NE(readFile(traced).find("(DELAYED)"), std::string::npos) << "the reopen was not held back";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SwappedBeforeTheReopen, testing::ValuesIn(swapCases),
                         [](const testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

struct UnusableCase {
    const char* name;
    void (*make)(const fs::path& config, const fs::path& dir);
    bool asNobody;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

const UnusableCase unusableCases[] = {
    {"Directory", [](const fs::path& c, const fs::path&) { fs::create_directory(c); }, false},
    {"Fifo", [](const fs::path& c, const fs::path&) { ASSERT_EQ(mkfifo(c.c_str(), 0666), 0); }, false},
    {"LinkToCharacterDevice", [](const fs::path& c, const fs::path&) { fs::create_symlink("/dev/zero", c); }, false},
    {"DanglingLink", [](const fs::path& c, const fs::path& d) { fs::create_symlink(d / "victim", c); }, false},
    {"LinkIntoMissingDirectory",
     [](const fs::path& c, const fs::path& d) { fs::create_symlink(d / "no" / "where", c); }, false},
    {"LinkLoop", [](const fs::path& c, const fs::path&) { fs::create_symlink("pVigConfig", c); }, false},
    {"UnreadableFile",
     [](const fs::path& c, const fs::path&) {
         writeFile(c, "1\n2\n3\n");
         fs::permissions(c, fs::perms::owner_write);
     },
     true},
    {"LinkToUnreadableFile",
     [](const fs::path& c, const fs::path& d) {
         writeFile(d / "secret", "1\n2\n3\n");
         fs::permissions(d / "secret", fs::perms::none);
         fs::create_symlink("secret", c);
     },
     true},
};

class UnusableConfig : public EndToEnd, public testing::WithParamInterface<UnusableCase> {
protected:
    void expectLeftAsItWasAfter98(bool withProc) const {
        GetParam().make(config(), workDir);
        const std::string before = describe(config());
        const bool asNobody = GetParam().asNobody;
        const RunResult result = withProc ? (asNobody ? runAsNobody() : run()) : runWithoutProc(asNobody);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, statusUnusable);
        EXPECT_EQ(result.out, banner + unusable);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(describe(config()), before);
        EXPECT_EQ(describe(workDir / "victim"), "nothing");
    }
};

TEST_P(UnusableConfig, IsLeftAsItWasAndEndsWith98) {
    expectLeftAsItWasAfter98(true);
}

// Where /proc is missing, the file is opened a second way, which must
// refuse the same things.
TEST_P(UnusableConfig, IsLeftAsItWasWithoutProcToo) {
    if (sanitizerNeedsProc) GTEST_SKIP() << sanitizerNeedsProcReason;
    if (const std::string why = whyNoMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    expectLeftAsItWasAfter98(false);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableConfig, testing::ValuesIn(unusableCases),
                         [](const testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A row of the README's table of outcomes: its name, status, and the lines
// it quotes as printed after the banner (`...`, blank lines left out).
struct Outcome {
    std::string name;
    int status = -1;
    std::vector<std::string> lines;
};

std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::istringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        const std::size_t first = cell.find_first_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    }
    return cells;
}

std::vector<Outcome> outcomesInTheReadme() {
    std::istringstream readme(readFile(README_FILE));
    std::vector<Outcome> outcomes;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("| Outcome | Status | Printed after the banner |")) {
            inTable = true;
            std::getline(readme, line);  // the separator
            continue;
        }
        if (!inTable) continue;
        if (!line.starts_with("|")) break;
        const std::vector<std::string> cells = cellsOf(line);
        Outcome outcome{cells.at(0), std::stoi(cells.at(1)), {}};
        const std::string& printed = cells.at(2);
        for (std::size_t open = printed.find('`'); open != std::string::npos; open = printed.find('`', open + 1)) {
            const std::size_t close = printed.find('`', open + 1);
            outcome.lines.push_back(printed.substr(open + 1, close - open - 1));
            open = close;
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// The lines a run printed after its banner, blank ones left out; none
// where nothing reached the test.
std::vector<std::string> linesAfterTheBanner(const RunResult& result) {
    std::vector<std::string> lines;
    if (result.out.empty()) return lines;
    if (!result.out.starts_with(banner)) return {"(no banner) " + result.out};
    std::istringstream in(result.out.substr(banner.size()));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class ReadmeOutcomes : public EndToEnd {
protected:
    void expectWhatTheProgramPrints(bool underStrace);

    // Brings about the outcome of the given name.
    [[nodiscard]] RunResult runTo(const std::string& outcome) {
        if (outcome == "created") return run();
        if (outcome == "output lost") return run({.standardOutput = "-"});
        if (outcome == "GPIO failure") return run({.libraryPath = FAILING_GPIO_DIR});
        if (outcome == "not creatable") {
            makeWorkDirUnwritable();
            RunResult result = runAsNobody();
            fs::permissions(workDir, fs::perms(0755));
            return result;
        }
        if (outcome == "not written") return run({.fileSizeLimit = 1024});
        if (outcome == "unusable") {
            fs::create_directory(config());
            return run();
        }
        if (outcome == "lost race") {
            // Another run writes the template meanwhile.
            return runLosingTheRace(defaultTemplate, {"-e", "inject=renameat2:delay_enter=2000000"});
        }
        writeFile(config(), defaultTemplate);
        if (outcome == "read error") return runWithFailingRead(1);
        EXPECT_EQ(outcome, "reported") << "no way to bring about this outcome";
        return run();
    }
};

// The manual page's source as its reader sees the lines it quotes: "\\-"
// is a plain "-", and a quoted line too long for the page, broken there
// onto a line indented by two spaces, is one line again.
std::string manualPageLines() {
    std::string page = readFile(MANUAL_PAGE);
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    for (std::size_t at = page.find("\n  "); at != std::string::npos; at = page.find("\n  ", at))
        page.replace(at, 3, " ");
    return page;
}

// Whether strace brings the outcome about.
bool needsStrace(const std::string& outcome) {
    return outcome == "lost race" || outcome == "read error";
}

// What the README shows of each outcome is what the program prints, and
// the manual page quotes the same lines; underStrace: the outcomes that
// strace brings about, or all the others.
void ReadmeOutcomes::expectWhatTheProgramPrints(bool underStrace) {
    const std::string manual = manualPageLines();
    const fs::path base = workDir;
    int row = 0;
    for (const Outcome& outcome : outcomesInTheReadme()) {
        ++row;
        if (needsStrace(outcome.name) != underStrace) continue;
        SCOPED_TRACE(outcome.name);
        workDir = base / std::to_string(row);
        fs::create_directory(workDir);
        const RunResult result = runTo(outcome.name);
        EXPECT_EQ(result.status, outcome.status) << result.err;
        EXPECT_EQ(linesAfterTheBanner(result), outcome.lines);
        for (const std::string& line : outcome.lines)
            EXPECT_NE(manual.find(line), std::string::npos) << "the manual page lacks: " << line;
    }
}

TEST_F(ReadmeOutcomes, AreWhatTheProgramPrints) {
    expectWhatTheProgramPrints(false);
    std::vector<std::string> names;
    for (const Outcome& outcome : outcomesInTheReadme())
        names.push_back(outcome.name);
    const std::vector<std::string> expected = {"created",  "reported",   "lost race",     "GPIO failure", "output lost",
                                               "unusable", "read error", "not creatable", "not written"};
    EXPECT_EQ(names, expected);
}

TEST_F(ReadmeOutcomes, ThatStraceBringsAboutAreWhatTheProgramPrints) {
    if (const std::string why = whyStraceCannotNameFiles(); !why.empty()) GTEST_SKIP() << why;
    expectWhatTheProgramPrints(true);
}

}  // namespace

namespace {

// The commands of the crontab lines that the README gives (for the package)
// and the developer's notes give (for cmake's install), after their five
// time fields, in that order.
std::vector<std::string> cronCommandsInTheReadme() {
    std::vector<std::string> commands;
    for (const char* file : {README_FILE, DEVELOPMENT_NOTES_FILE}) {
        std::istringstream text(readFile(file));
        for (std::string line; std::getline(text, line);)
            if (line.starts_with("    * * * * * ")) commands.push_back(line.substr(14));
    }
    return commands;
}

// The cron command with the installed program's path replaced by the words
// that start another program: the build's, behind the emulator of a cross
// build if any.
std::string withTheProgram(std::string cron, const std::vector<std::string>& words) {
    std::string program;
    for (const std::string& word : words)
        program.append(program.empty() ? "" : " ").append(word);
    for (const std::string installed : {"/usr/local/bin/pinVigil", "/usr/bin/pinVigil"}) {
        const std::size_t at = cron.find(installed);
        if (at != std::string::npos) return cron.replace(at, installed.size(), program);
    }
    ADD_FAILURE() << "no installed program in: " << cron;
    return cron;
}

// Runs a cron command as cron does: by /bin/sh in the user's home, with
// nothing in the environment but HOME, PATH and SHELL as cron sets them.
// Where a simulated board has set qemu-user's search directory, that
// passes through too: a Pi has no such setting.
RunResult runAsCron(const std::string& cron, const fs::path& home, const RunOptions& options = {},
                    const std::vector<std::string>& program = command(PINVIGIL_BINARY)) {
    std::vector<std::string> words = {"env", "-i", "HOME=" + home.string(), "PATH=/usr/bin:/bin", "SHELL=/bin/sh"};
    if (const char* prefix = std::getenv("QEMU_LD_PREFIX")) words.push_back(std::string("QEMU_LD_PREFIX=") + prefix);
    // Without /proc the program's RUNPATH relative to itself is lost (see
    // runProgram): its library is named on the library path, beside the
    // program or where the build put it.
    if (access("/proc/self/exe", F_OK) != 0)
        words.push_back("LD_LIBRARY_PATH=" + fs::path(program.back()).parent_path().string() + ":" +
                        PROGRAM_LIBRARY_DIR);
    words.insert(words.end(), {"/bin/sh", "-c", withTheProgram(cron, program)});
    return runProgram(words, home.string(), options);
}

// How many times the text occurs in what a run printed.
std::size_t occurrences(const std::string& printed, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1))
        ++count;
    return count;
}

class ReadmeCronLines : public EndToEnd {};

// Each line works for whoever owns the crontab, stays quiet while the runs
// end with 0, and reports any other ending with its status.
TEST_F(ReadmeCronLines, AreQuietOnSuccessAndReportEveryFailure) {
    const std::vector<std::string> crons = cronCommandsInTheReadme();
    ASSERT_EQ(crons.size(), 2U) << "one line for each way of installing";
    EXPECT_NE(manualPageLines().find(crons[0]), std::string::npos) << "the manual page's example differs";
    for (std::size_t i = 0; i < crons.size(); ++i) {
        SCOPED_TRACE(crons[i]);
        const fs::path home = workDir / ("home" + std::to_string(i));
        const fs::path watcher = home / "watcher";
        fs::create_directories(home);
        const RunResult missingDirectory = runAsCron(crons[i], home);
        EXPECT_NE(missingDirectory.err.find("status 2 in " + watcher.string()), std::string::npos)
            << missingDirectory.err;
        fs::create_directory(watcher);
        for (const char* run : {"created", "reported"}) {
            SCOPED_TRACE(run);
            const RunResult quiet = runAsCron(crons[i], home);
            EXPECT_EQ(quiet.status, 0);
            EXPECT_EQ(quiet.out + quiet.err, "");
        }
        EXPECT_EQ(readFile(watcher / "pVigConfig"), defaultTemplate);
        fs::remove(watcher / "pVigConfig");
        fs::create_directory(watcher / "pVigConfig");
        const RunResult unusableFile = runAsCron(crons[i], home);
        EXPECT_NE(unusableFile.err.find("status 98 in " + watcher.string() + ":"), std::string::npos)
            << unusableFile.err;
        EXPECT_NE(unusableFile.err.find("ist nicht lesbar oder keine regulaere Datei"), std::string::npos);
        fs::remove(watcher / "pVigConfig");
        const RunResult notWritten = runAsCron(crons[i], home, {.fileSizeLimit = 1024});
        EXPECT_NE(notWritten.err.find("status 99 in " + watcher.string() + ":"), std::string::npos) << notWritten.err;
        EXPECT_EQ(entries(watcher), std::vector<std::string>{});
        // The real wiringPi gives its reason on standard error and ends the
        // run with 1: reason and status make one entry of the log.
        const fs::path gpioFails = home / "gpio-fails";
        writeFile(gpioFails, "#!/bin/sh\necho 'wiringPiSetup: Unable to open /dev/mem or /dev/gpiomem' >&2\nexit 1\n");
        fs::permissions(gpioFails, fs::perms(0755));
        const RunResult gpio = runAsCron(crons[i], home, {}, {gpioFails.string()});
        const std::string reason = "Unable to open /dev/mem or /dev/gpiomem";
        EXPECT_EQ(occurrences(gpio.err, "pinVigil: status "), 1U) << gpio.err;
        EXPECT_EQ(occurrences(gpio.err, reason), 1U) << gpio.err;
        const std::size_t status = gpio.err.find("status 1 in " + watcher.string() + ":");
        EXPECT_NE(status, std::string::npos) << gpio.err;
        EXPECT_GT(gpio.err.find(reason), status) << "the reason is not in the status's entry: " << gpio.err;
    }
}

}  // namespace
