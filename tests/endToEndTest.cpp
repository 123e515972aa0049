// The built program, run in a fresh working directory per case: what it
// prints, its exit status and what it leaves in the directory.
#include "runProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string banner = "\npinVigil v0.1\n(c) 2026 the pinVigil authors\n";
const std::string notFound = "\n\nKonfigurationsdatei pVigConfig nicht gefunden, erzeuge Datei und beende\n\n";
const std::string cannotCreate = "\n\nKann Konfigurationsdatei nicht anlegen, beende\n\n";
const std::string tornTemplate =
    "\n\nKann Konfigurationsdatei nicht vollstaendig schreiben, entferne sie und beende\n\n";
const std::string unusable =
    "\n\nKonfigurationsdatei pVigConfig ist nicht lesbar oder keine regulaere Datei, beende\n\n";
const std::string found = "\nKonfigurationsdatei gefunden!\n\n";
const std::string defaultReport = "Eingang : 0\nwird ein Ausgang gesetzt : 1\nAusgang : 5\n";

constexpr int statusUnusable = 98;
constexpr int statusNotCreated = 99;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The program to start, behind the emulator of a cross build (words joined by '|').
std::vector<std::string> command(const fs::path& program) {
    std::vector<std::string> words;
    std::istringstream emulator(PINVIGIL_EMULATOR);
    for (std::string word; std::getline(emulator, word, '|');)
        if (!word.empty()) words.push_back(word);
    words.push_back(program.string());
    return words;
}

const std::string defaultTemplate = readFile(fs::path(FIXTURE_DIR) / "pVigConfig.default");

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

    [[nodiscard]] RunResult run(const RunOptions& options = {}) const {
        return runProgram(command(PINVIGIL_BINARY), workDir.string(), options);
    }

    // Runs the copy of the program as nobody.
    [[nodiscard]] RunResult runAsNobody(RunOptions options = {}) const {
        options.dropPrivileges = true;
        options.libraryPath = (suiteDir / "bin").string();
        return runProgram(command(suiteDir / "bin" / "pinVigil"), workDir.string(), options);
    }

    static inline fs::path suiteDir;
    fs::path workDir;
};

TEST_F(EndToEnd, FirstRunCreatesTheDefaultTemplate) {
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + notFound);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

TEST_F(EndToEnd, SecondRunReportsTheDefaults) {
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
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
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

TEST_F(EndToEnd, UnprivilegedUserCreatesAndReadsTheTemplate) {
    ASSERT_EQ(chown(workDir.c_str(), nobodyId, nobodyId), 0);
    EXPECT_EQ(runAsNobody().out, banner + notFound);
    EXPECT_EQ(readFile(config()), defaultTemplate);
    const RunResult second = runAsNobody();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, banner + found + defaultReport);
}

TEST_F(EndToEnd, UnwritableDirectoryEndsWith99AndLeavesNoFile) {
    const RunResult result = runAsNobody();
    EXPECT_EQ(result.status, statusNotCreated);
    EXPECT_EQ(result.out, banner + notFound + cannotCreate);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(config())));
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
    EXPECT_FALSE(fs::exists(fs::symlink_status(config())));
}

TEST_F(EndToEnd, GpioFailureLeavesAnExistingFileUnread) {
    writeFile(config(), "1\n2\n3\n");
    const RunResult result = run({.libraryPath = FAILING_GPIO_DIR});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
}

TEST_F(EndToEnd, TemplateThatCannotBeWrittenWholeIsRemoved) {
    const RunResult result = run({.noFileSize = true});
    EXPECT_EQ(result.status, statusNotCreated);
    EXPECT_EQ(result.out, banner + notFound + tornTemplate);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(config())));
    // The next run starts afresh instead of reading a torn file.
    EXPECT_EQ(run().out, banner + notFound);
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

TEST_F(EndToEnd, LinkToARegularFileIsReadAsUsual) {
    writeFile(workDir / "settings", "3\n1\n4\n");
    fs::create_symlink("settings", config());
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + found + "Eingang : 3\nwird ein Ausgang gesetzt : 1\nAusgang : 4\n");
    EXPECT_EQ(readFile(workDir / "settings"), "3\n1\n4\n");
}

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

class UnusableConfig : public EndToEnd, public testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableConfig, IsLeftAsItWasAndEndsWith98) {
    GetParam().make(config(), workDir);
    const std::string before = describe(config());
    const RunResult result = GetParam().asNobody ? runAsNobody() : run();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, statusUnusable);
    EXPECT_EQ(result.out, banner + unusable);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(describe(config()), before);
    EXPECT_EQ(describe(workDir / "victim"), "nothing");
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableConfig, testing::ValuesIn(unusableCases),
                         [](const testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

}  // namespace
