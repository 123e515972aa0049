// The template appears under its name only when it is whole and on disk: a
// first run killed at any system call, concurrent first runs, the order in
// which the data, the name and the directory reach the disk, and the ways
// the name is given where a filesystem refuses one. The program runs under
// strace, which shows its system calls, and fails or kills it at one. The
// runs that matter most also run on FUSE filesystems: bindfs, which, as NFS
// does, refuses a rename that must not replace, and FAT and exFAT images,
// which refuse hard links too.
#include "endToEnd.h"
#include "fuseMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Trace = std::vector<std::string>;

// One system call to kill a run at: strace's name and the call's number
// among those of that name (1 for the first).
struct CrashPoint {
    std::string call;
    int nth;
    std::string line;  // the call as the trace shows it
};

class CrashSafety : public EndToEnd {
protected:
    // LeakSanitizer, where the program is built with it, cannot work in a
    // process that strace already traces.
    static void SetUpTestSuite() {
        EndToEnd::SetUpTestSuite();
        const char* options = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(options == nullptr ? "" : options) + ":detect_leaks=0").c_str(), 1);
    }

    // The lines strace -y writes for a run of the program in workDir, with
    // the further strace words given (injections, say), and the run's result.
    [[nodiscard]] Trace trace(const std::vector<std::string>& straceWords = {}, RunResult* ran = nullptr) const {
        const fs::path file = suiteDir / (workDir.filename().string() + ".trace");
        std::vector<std::string> tool = {STRACE, "-qq", "-y", "-o", file.string()};
        tool.insert(tool.end(), straceWords.begin(), straceWords.end());
        const RunResult result = runUnder(tool);
        if (ran != nullptr) {
            *ran = result;
        } else {
            EXPECT_EQ(result.status, 0) << result.out << result.err;
        }
        Trace lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("+++") && !line.starts_with("---")) lines.push_back(line);
        fs::remove(file);
        return lines;
    }

    // What a run leaves under the name must be nothing or the whole
    // template; a hidden temporary file may stay after a kill.
    void expectNothingOrTheTemplate() const {
        for (const std::string& name : entries(workDir)) {
            if (name == "pVigConfig") {
                EXPECT_EQ(readFile(config()), defaultTemplate);
            } else {
                EXPECT_TRUE(name.starts_with(".pVigConfig.")) << name;
            }
        }
    }

    // The next run, unkilled, creates the template or reports it.
    void expectTheNextRunToFinishTheJob() const {
        const bool existed = fs::exists(config());
        const RunResult next = run();
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.out, banner + (existed ? found + defaultReport : notFound));
        EXPECT_EQ(readFile(config()), defaultTemplate);
    }

    // Kills a first run, with the strace injections given, at each system
    // call from its first look at pVigConfig to its exit, each in a fresh
    // directory: what it leaves is nothing or the whole template, and the
    // next run finishes the job.
    // naming: what the line that gives the template its name holds.
    void killAtEveryCall(const std::vector<std::string>& injections, const std::string& where,
                         const std::vector<std::string>& naming);

    // Runs of the program started at once in workDir. A shell starts them
    // all, so the test itself forks once: forking from many threads is not
    // reliable under qemu-user, which runs a cross build's tests.
    [[nodiscard]] std::vector<RunResult> concurrentRuns(int count) const {
        const fs::path outputs = suiteDir / (workDir.filename().string() + ".runs");
        fs::create_directories(outputs);
        const std::string script = "i=0; while [ $i -lt " + std::to_string(count) +
                                   " ]; do i=$((i+1)); (\"$@\" >\"$RUNS/$i.out\" 2>/dev/null </dev/null;"
                                   " echo $? >\"$RUNS/$i.status\") & done; wait";
        const RunResult shell =
            runUnder({"env", "RUNS=" + outputs.string(), "sh", "-c", script, "sh"}, {.timeoutSeconds = 120});
        EXPECT_EQ(shell.status, 0) << shell.err;
        std::vector<RunResult> results(static_cast<std::size_t>(count));
        for (int i = 1; i <= count; ++i) {
            RunResult& result = results[static_cast<std::size_t>(i - 1)];
            result.out = readFile(outputs / (std::to_string(i) + ".out"));
            result.status = std::stoi("0" + readFile(outputs / (std::to_string(i) + ".status")));
        }
        fs::remove_all(outputs);
        return results;
    }
};

std::string callName(const std::string& line) {
    return line.substr(0, line.find('('));
}

// Whether a traced call is one of the program's own file calls in dir: the
// program names its files only relative to the working directory or to a
// descriptor of it, and strace -y shows every descriptor's path. An
// emulator's calls never look so: they are its own (futex, say), or name
// the absolute path when it resolves the program's names (readlink).
bool isAProgramCallIn(const std::string& line, const fs::path& dir) {
    if (line.find("\"pVigConfig\"") != std::string::npos || line.find("\".pVigConfig.") != std::string::npos)
        return true;
    // A descriptor such as 3</dir>, not AT_FDCWD</dir> beside an absolute path.
    const std::string descriptor = "<" + dir.string();
    for (std::size_t at = line.find(descriptor); at != std::string::npos; at = line.find(descriptor, at + 1))
        if (at > 0 && std::isdigit(static_cast<unsigned char>(line[at - 1])) != 0) return true;
    return false;
}

// The program's own calls in dir, in order.
Trace programCallsIn(const Trace& lines, const fs::path& dir) {
    Trace calls;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(calls),
                 [&](const std::string& line) { return isAProgramCallIn(line, dir); });
    return calls;
}

// Each of the program's own calls in dir, from its first look at
// pVigConfig on, numbered as strace counts the calls of its name. Calls
// with no file in dir (getpid, exit_group) leave the files as the next or
// the last one does, so killing there shows nothing more; and the emulator
// of a cross build makes calls of its own (futex) whose number varies from
// run to run.
std::vector<CrashPoint> crashPoints(const Trace& lines, const fs::path& dir) {
    std::vector<CrashPoint> points;
    std::map<std::string, int> seen;
    for (const std::string& line : lines) {
        const std::string call = callName(line);
        const int nth = ++seen[call];
        if (points.empty() && line.find("\"pVigConfig\"") == std::string::npos) continue;
        if (isAProgramCallIn(line, dir)) points.push_back({call, nth, line});
    }
    return points;
}

void CrashSafety::killAtEveryCall(const std::vector<std::string>& injections, const std::string& where,
                                  const std::vector<std::string>& naming) {
    const std::vector<CrashPoint> points = crashPoints(trace(injections), workDir);
    fs::remove(config());
    // The points that matter most are among them: a trace that cannot name
    // the files would leave them out, and the kills would prove less.
    const auto killedAt = [&](const std::vector<std::string>& texts) {
        return std::any_of(points.begin(), points.end(), [&](const CrashPoint& point) {
            return std::all_of(texts.begin(), texts.end(),
                               [&](const std::string& t) { return point.line.find(t) != std::string::npos; });
        });
    };
    ASSERT_TRUE(killedAt({"fsync(", "/.pVigConfig."})) << "no crash point at the temporary's fsync";
    ASSERT_TRUE(killedAt(naming)) << "no crash point at the call that names the template";
    ASSERT_TRUE(killedAt({"fsync(", "<" + workDir.string() + ">)"})) << "no crash point at the directory's fsync";
    const fs::path base = workDir;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CrashPoint& point = points[i];
        SCOPED_TRACE(std::to_string(i) + ": killed at " + point.call + " #" + std::to_string(point.nth));
        workDir = base / std::to_string(i);
        fs::create_directory(workDir);
        std::vector<std::string> tool = {STRACE, "-qq", "-o", "/dev/null"};
        tool.insert(tool.end(), injections.begin(), injections.end());
        tool.insert(tool.end(), {"-e", "inject=" + point.call + ":signal=KILL:when=" + std::to_string(point.nth)});
        const RunResult killed = runUnder(tool);
        EXPECT_EQ(killed.status, -1) << "the run was not killed";
        expectNothingOrTheTemplate();
        expectTheNextRunToFinishTheJob();
    }
    workDir = base;
    std::cout << "[          ] " << points.size() << " crash points on " << where
              << ", from the first look at pVigConfig to the exit\n";
}

// Where the template's name is given: on the local disk by a rename that
// never replaces, on bindfs (as on NFS) by a hard link, on FAT and exFAT by
// a plain rename once the name is seen to be free.
struct Filesystem {
    const char* name;
    std::optional<FuseKind> fuse;     // none: the local disk
    std::vector<std::string> naming;  // what the line that gives the name holds
};

void PrintTo(const Filesystem& f, std::ostream* os) {
    *os << f.name;
}

// A plain rename, whichever call the platform makes of it.
const std::vector<std::string> plainRename = {"rename", "\"pVigConfig\"", ") = 0"};

const Filesystem filesystems[] = {
    {"LocalDisk", std::nullopt, {"renameat2(", "\"pVigConfig\", RENAME_NOREPLACE) = 0"}},
    {"Bindfs", FuseKind::bindfs, {"linkat(", "\"pVigConfig\", 0) = 0"}},
    {"Fat", FuseKind::fat, plainRename},
    {"Exfat", FuseKind::exfat, plainRename},
};

// The working directory of each case, on the filesystem of the parameter:
// on FUSE, a mount over it of a directory or an image of its own,
// unmounted however the case ends.
class OnEachFilesystem : public CrashSafety, public testing::WithParamInterface<Filesystem> {
protected:
    void SetUp() override {
        CrashSafety::SetUp();
        const std::optional<FuseKind> fuse = GetParam().fuse;
        if (!fuse) return;
        const std::string missing = whyFuseCannotMount(*fuse);
        if (!missing.empty()) GTEST_SKIP() << missing;
        const std::string source = workDir.string() + (*fuse == FuseKind::bindfs ? ".disk" : ".img");
        std::string error;
        mount = mountFuse(*fuse, source, workDir.string(), {}, error);
        ASSERT_EQ(error, "");
    }

    void TearDown() override {
        EXPECT_TRUE(unmountFuse(mount));
        CrashSafety::TearDown();
    }

    FuseMount mount;
};

// Every line in lines holds all of one step's texts, the steps in order.
bool holdsInOrder(const Trace& lines, const std::vector<std::vector<std::string>>& steps) {
    auto line = lines.begin();
    for (const std::vector<std::string>& step : steps) {
        const auto holdsStep = [&](const std::string& l) {
            return std::all_of(step.begin(), step.end(),
                               [&](const std::string& t) { return l.find(t) != std::string::npos; });
        };
        line = std::find_if(line, lines.end(), holdsStep);
        if (line == lines.end()) return false;
        ++line;
    }
    return true;
}

TEST_P(OnEachFilesystem, FirstRunCreatesTheTemplateAndTheSecondReportsIt) {
    const RunResult first = run();
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, banner + notFound);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(readFile(config()), defaultTemplate);
    EXPECT_EQ(entries(workDir), std::vector<std::string>{"pVigConfig"});
    const RunResult second = run();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, banner + found + defaultReport);
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

TEST_P(OnEachFilesystem, AFirstRunKilledAtAnyCallLeavesNothingOrTheWholeTemplate) {
    if (const std::string why = whyStraceCannotNameFiles(); !why.empty()) GTEST_SKIP() << why;
    killAtEveryCall({}, GetParam().name, GetParam().naming);
}

TEST_P(OnEachFilesystem, TheDataIsSyncedBeforeTheNameAppearsAndTheDirectoryAfter) {
    if (const std::string why = whyStraceCannotNameFiles(); !why.empty()) GTEST_SKIP() << why;
    const Trace lines = programCallsIn(trace(), workDir);
    const auto firstLook = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.find("\"pVigConfig\"") != std::string::npos; });
    ASSERT_NE(firstLook, lines.end());
    // Nothing is looked up under the name before it is opened, and that
    // open cannot block or reach a device.
    EXPECT_TRUE(firstLook->starts_with("openat(") && firstLook->find("O_PATH") != std::string::npos) << *firstLook;
    const std::string dir = "<" + workDir.string() + ">)";
    // The file is synced again once named: on FAT its size lives in the
    // directory entry that the naming made.
    EXPECT_TRUE(holdsInOrder(
        lines, {{"fsync(", "/.pVigConfig."}, GetParam().naming, {"fsync(", "pVigConfig"}, {"fsync(", dir, "= 0"}}))
        << "the data's sync, the name, the file's sync, the directory's sync: not in that order";
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

TEST_F(CrashSafety, AnExistingFileIsOpenedByWhatWasJudged) {
    if (const std::string why = whyStraceCannotNameFiles(); !why.empty()) GTEST_SKIP() << why;
    writeFile(config(), "1\n2\n3\n");
    const Trace lines = trace();
    std::size_t looks = 0;
    for (const std::string& line : lines)
        if (line.find("\"pVigConfig\"") != std::string::npos) {
            ++looks;
            EXPECT_TRUE(line.starts_with("openat(") && line.find("O_PATH") != std::string::npos) << line;
        }
    EXPECT_EQ(looks, 1U) << "the name was looked up more than once";
}

TEST_P(OnEachFilesystem, ConcurrentFirstRunsCreateOneTemplateAndReportOnlyItsValues) {
    const std::string creator = banner + notFound;
    const std::string reader = banner + found + defaultReport;
    const std::string loser = creator + found + defaultReport;
    const fs::path base = workDir;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        workDir = base / std::to_string(round);
        fs::create_directory(workDir);
        int creators = 0;
        for (const RunResult& result : concurrentRuns(24)) {
            EXPECT_EQ(result.status, 0);
            if (result.out == creator) {
                ++creators;
            } else if (result.out != reader) {
                // Lost the race to create the file: reads the one now there.
                EXPECT_EQ(result.out, loser);
            }
        }
        EXPECT_EQ(creators, 1);
        EXPECT_EQ(entries(workDir), std::vector<std::string>{"pVigConfig"});
        EXPECT_EQ(readFile(config()), defaultTemplate);
    }
}

INSTANTIATE_TEST_SUITE_P(Filesystems, OnEachFilesystem, testing::ValuesIn(filesystems),
                         [](const testing::TestParamInfo<Filesystem>& info) { return info.param.name; });

// strace's words that make a filesystem refuse the ways of giving a name.
const std::vector<std::string> noRenameFlag = {"-e", "inject=renameat2:error=EINVAL"};
const std::vector<std::string> noRenameFlagNoLinks = {"-e", "inject=renameat2:error=EINVAL", "-e",
                                                      "inject=linkat:error=EPERM"};

std::vector<std::string> operator+(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

struct NamingCase {
    const char* name;
    std::vector<std::string> strace;  // the injections
    int status;
    std::string report;  // what follows the banner and the not-found notice
    // Texts the trace holds in order, each step's in one line; "<DIR>)" is
    // the working directory. unlink and unlinkat are both "unlink".
    std::vector<std::vector<std::string>> steps;
};

void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.name;
}

const NamingCase namingCases[] = {
    {"RenameRefusedTakesAHardLink",
     noRenameFlag,
     0,
     "",
     {{"fsync(", "/.pVigConfig."},
      {"linkat(", "\"pVigConfig\", 0) = 0"},
      {"unlink", "\".pVigConfig."},
      {"fsync(", "<DIR>)", "= 0"}}},
    {"HardLinksRefusedTooTakesAPlainRename",
     noRenameFlagNoLinks,
     0,
     "",
     {{"fsync(", "/.pVigConfig."},
      {"linkat(", "\"pVigConfig\", 0) = -1 EPERM"},
      {"\"pVigConfig\"", "AT_SYMLINK_NOFOLLOW", "ENOENT"},
      plainRename,
      {"fsync(", "<DIR>)", "= 0"}}},
    {"HardLinksNotSupportedTakesAPlainRename",
     {"-e", "inject=renameat2:error=ENOSYS", "-e", "inject=linkat:error=EOPNOTSUPP"},
     0,
     "",
     {plainRename}},
    {"RenameTakenAndGoneAgain", {"-e", "inject=renameat2:error=EEXIST"}, statusNotCreated, cannotCreate, {}},
    {"LinkTakenAndGoneAgain",
     noRenameFlag + std::vector<std::string>{"-e", "inject=linkat:error=EEXIST"},
     statusNotCreated,
     cannotCreate,
     {}},
    {"SeenTakenAndGoneAgain",
     std::vector<std::string>{"-P", "pVigConfig"} + noRenameFlagNoLinks +
         std::vector<std::string>{"-e", "inject=newfstatat,statx:retval=0:when=1"},
     statusNotCreated,
     cannotCreate,
     {}},
    {"LookFailsOtherwise",
     std::vector<std::string>{"-P", "pVigConfig"} + noRenameFlagNoLinks +
         std::vector<std::string>{"-e", "inject=newfstatat,statx:error=EACCES:when=1"},
     statusNotCreated,
     cannotCreate,
     {}},
    {"PlainRenameFails",
     noRenameFlagNoLinks + std::vector<std::string>{"-e", "inject=rename,renameat:error=EIO"},
     statusNotCreated,
     cannotCreate,
     {}},
    {"RenameFailsOtherwise", {"-e", "inject=renameat2:error=EIO"}, statusNotCreated, cannotCreate, {}},
    {"LinkFailsOtherwise",
     noRenameFlag + std::vector<std::string>{"-e", "inject=linkat:error=ENOSPC"},
     statusNotCreated,
     cannotCreate,
     {}},
    {"FailedSync", {"-e", "inject=fsync:error=EIO:when=1"}, statusNotCreated, tornTemplate, {}},
};

class Naming : public CrashSafety, public testing::WithParamInterface<NamingCase> {};

// However the filesystem answers, the run leaves the whole template under
// the name or nothing at all, and its status says which.
TEST_P(Naming, LeavesTheWholeTemplateOrNothing) {
    if (const std::string why = whyStraceCannotNameFiles(); !why.empty()) GTEST_SKIP() << why;
    const NamingCase& c = GetParam();
    RunResult result;
    const Trace lines = trace(c.strace, &result);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, banner + notFound + c.report);
    if (c.status == 0) {
        EXPECT_EQ(entries(workDir), std::vector<std::string>{"pVigConfig"});
        EXPECT_EQ(readFile(config()), defaultTemplate);
    } else {
        EXPECT_EQ(entries(workDir), std::vector<std::string>{});
    }
    std::vector<std::vector<std::string>> steps = c.steps;
    for (std::vector<std::string>& step : steps)
        for (std::string& text : step)
            if (text == "<DIR>)") text = "<" + workDir.string() + ">)";
    std::string shown;
    for (const std::string& line : lines)
        shown.append(line).append("\n");
    EXPECT_TRUE(holdsInOrder(lines, steps)) << "the calls are not in the order the case expects:\n" << shown;
}

INSTANTIATE_TEST_SUITE_P(Cases, Naming, testing::ValuesIn(namingCases),
                         [](const testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

// Where neither a rename that never replaces nor a hard link can be had,
// as on FAT and exFAT, a killed run still leaves nothing or the whole
// template: the file is never written under its name.
TEST_F(CrashSafety, WithoutTheRenameFlagOrLinksAFirstRunKilledAtAnyCallLeavesNothingOrTheWholeTemplate) {
    if (const std::string why = whyStraceCannotNameFiles(); !why.empty()) GTEST_SKIP() << why;
    killAtEveryCall(noRenameFlagNoLinks, "the local disk without RENAME_NOREPLACE or hard links", plainRename);
}

// bindfs, as sshfs does, keeps what a name stands for in its cache for a
// while: the file deleted in the backing directory still opens by name
// there, but no longer for reading. The mount is undone however the case
// ends.
class BehindAFuseCache : public CrashSafety {
protected:
    void SetUp() override {
        CrashSafety::SetUp();
        backing = workDir.string() + ".disk";
        if (const std::string missing = whyFuseCannotMount(FuseKind::bindfs); !missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        mount = mountFuse(FuseKind::bindfs, backing, workDir, {"-o", "entry_timeout=30,attr_timeout=30"}, error);
        ASSERT_EQ(error, "");
    }

    void TearDown() override {
        EXPECT_TRUE(unmountFuse(mount));
        CrashSafety::TearDown();
    }

    fs::path backing;  // the directory bindfs shows in workDir
    FuseMount mount;
};

// The file is gone, so it is created again.
TEST_F(BehindAFuseCache, AFileDeletedThereIsCreatedAgain) {
    ASSERT_EQ(run().status, 0);
    fs::remove(backing / "pVigConfig");
    const RunResult again = run();
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, banner + notFound);
    EXPECT_EQ(readFile(backing / "pVigConfig"), defaultTemplate);
    EXPECT_EQ(entries(backing), std::vector<std::string>{"pVigConfig"});
    EXPECT_EQ(run().out, banner + found + defaultReport);
}

struct LostRaceCase {
    const char* name;
    std::vector<std::string> strace;  // holds the run back before the name is taken
};

void PrintTo(const LostRaceCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string holdBack = ":delay_enter=2000000";
const LostRaceCase lostRaceCases[] = {
    {"ByRename", {"-e", "inject=renameat2" + holdBack}},
    {"ByHardLink", noRenameFlag + std::vector<std::string>{"-e", "inject=linkat" + holdBack}},
    // The user's file appears just before the look that a plain rename
    // needs.
    {"ByPlainRename", {"-e", "inject=renameat2:error=EINVAL", "-e", "inject=linkat:error=EPERM" + holdBack}},
};

class LostRace : public CrashSafety, public testing::WithParamInterface<LostRaceCase> {};

// The user's file appears while the run is held back before its file
// takes the name, by whichever way it is given.
TEST_P(LostRace, TheRunReadsTheFileThatWon) {
    if (const std::string why = whyStraceCannotTrace(); !why.empty()) GTEST_SKIP() << why;
    const RunResult result = runLosingTheRace("3\n1\n4\n", GetParam().strace);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + notFound + found + "Eingang : 3\nwird ein Ausgang gesetzt : 1\nAusgang : 4\n");
    EXPECT_EQ(entries(workDir), std::vector<std::string>{"pVigConfig"});
    EXPECT_EQ(readFile(config()), "3\n1\n4\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, LostRace, testing::ValuesIn(lostRaceCases),
                         [](const testing::TestParamInfo<LostRaceCase>& info) { return info.param.name; });

}  // namespace
