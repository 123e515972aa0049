// The template appears under its name only when it is whole and on disk: a
// first run killed at any system call, concurrent first runs, and the order
// in which the data, the name and the directory reach the disk. The program
// runs under strace, which shows its system calls and kills it at one.
#include "endToEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using Trace = std::vector<std::string>;

// One system call to kill a run at: strace's name and the call's number
// among those of that name (1 for the first).
struct CrashPoint {
    std::string call;
    int nth;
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

    // The lines strace -y writes for a run of the program in workDir.
    [[nodiscard]] Trace trace() const {
        const fs::path file = suiteDir / (workDir.filename().string() + ".trace");
        const RunResult result = runUnder({STRACE, "-qq", "-y", "-o", file.string()});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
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

// Every call from the first that names pVigConfig to the end of the run.
std::vector<CrashPoint> crashPoints(const Trace& lines) {
    std::vector<CrashPoint> points;
    std::map<std::string, int> seen;
    for (const std::string& line : lines) {
        const std::string call = callName(line);
        const int nth = ++seen[call];
        if (points.empty() && line.find("\"pVigConfig\"") == std::string::npos) continue;
        points.push_back({call, nth});
    }
    return points;
}

TEST_F(CrashSafety, AFirstRunKilledAtAnyCallLeavesNothingOrTheWholeTemplate) {
    const std::vector<CrashPoint> points = crashPoints(trace());
    fs::remove(config());
    ASSERT_FALSE(points.empty());
    const fs::path base = workDir;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CrashPoint& point = points[i];
        SCOPED_TRACE(std::to_string(i) + ": killed at " + point.call + " #" + std::to_string(point.nth));
        workDir = base / std::to_string(i);
        fs::create_directory(workDir);
        const std::string inject = "inject=" + point.call + ":signal=KILL:when=" + std::to_string(point.nth);
        const RunResult killed = runUnder({STRACE, "-qq", "-o", "/dev/null", "-e", inject});
        EXPECT_EQ(killed.status, -1) << "the run was not killed";
        expectNothingOrTheTemplate();
        expectTheNextRunToFinishTheJob();
    }
    std::cout << "[          ] " << points.size() << " crash points, from the first look at pVigConfig to the exit\n";
}

TEST_F(CrashSafety, TheDataIsSyncedBeforeTheNameAppearsAndTheDirectoryAfter) {
    const Trace lines = trace();
    const auto firstIndexOf = [&](auto matches) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (matches(lines[i])) return i;
        return lines.size();
    };
    const std::string dir = "<" + workDir.string() + ">)";
    const std::size_t firstLook =
        firstIndexOf([](const std::string& l) { return l.find("pVigConfig") != std::string::npos; });
    const std::size_t dataSync = firstIndexOf(
        [](const std::string& l) { return l.starts_with("fsync(") && l.find("/.pVigConfig.") != std::string::npos; });
    const std::size_t named = firstIndexOf([](const std::string& l) {
        return l.starts_with("renameat2(") && l.find("\"pVigConfig\", RENAME_NOREPLACE) = 0") != std::string::npos;
    });
    const std::size_t dirSync = firstIndexOf([&](const std::string& l) {
        return l.starts_with("fsync(") && l.find(dir) != std::string::npos && l.ends_with("= 0");
    });
    ASSERT_LT(firstLook, lines.size());
    // Nothing is looked up under the name before it is opened, and that
    // open cannot block or reach a device.
    EXPECT_TRUE(lines[firstLook].starts_with("openat(") && lines[firstLook].find("O_PATH") != std::string::npos)
        << lines[firstLook];
    ASSERT_LT(dataSync, lines.size()) << "no fsync of the temporary file";
    ASSERT_LT(named, lines.size()) << "the temporary file never took the name";
    ASSERT_LT(dirSync, lines.size()) << "no fsync of the directory";
    EXPECT_LT(dataSync, named);
    EXPECT_LT(named, dirSync);
    EXPECT_EQ(readFile(config()), defaultTemplate);
}

TEST_F(CrashSafety, AnExistingFileIsOpenedByWhatWasJudged) {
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

TEST_F(CrashSafety, ConcurrentFirstRunsCreateOneTemplateAndReportOnlyItsValues) {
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

// A lost race made certain: strace holds the run back just before its
// temporary file takes the name, and the user's file appears meanwhile.
TEST_F(CrashSafety, ARunThatLosesTheRaceReadsTheFileThatWon) {
    // The shell starts the held-back run, writes the user's file once the
    // run's temporary file is there, and ends with the run's status.
    const std::string script =
        "\"$@\" & run=$!; while [ -z \"$(ls -A)\" ]; do sleep 0.01; done;"
        " printf '3\\n1\\n4\\n' >pVigConfig; wait $run";
    const RunResult result = runUnder(
        {"sh", "-c", script, "sh", STRACE, "-qq", "-o", "/dev/null", "-e", "inject=renameat2:delay_enter=2000000"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner + notFound + found + "Eingang : 3\nwird ein Ausgang gesetzt : 1\nAusgang : 4\n");
    EXPECT_EQ(entries(workDir), std::vector<std::string>{"pVigConfig"});
    EXPECT_EQ(readFile(config()), "3\n1\n4\n");
}

TEST_F(CrashSafety, ANameTakenAndGoneAgainEndsWith99AndLeavesNoFile) {
    const RunResult result = runUnder({STRACE, "-qq", "-o", "/dev/null", "-e", "inject=renameat2:error=EEXIST"});
    EXPECT_EQ(result.status, statusNotCreated);
    EXPECT_EQ(result.out, banner + notFound + cannotCreate);
    EXPECT_EQ(entries(workDir), std::vector<std::string>{});
}

TEST_F(CrashSafety, AFailedSyncEndsWith99AndLeavesNoFile) {
    const RunResult result = runUnder({STRACE, "-qq", "-o", "/dev/null", "-e", "inject=fsync:error=EIO:when=1"});
    EXPECT_EQ(result.status, statusNotCreated);
    EXPECT_EQ(result.out, banner + notFound + tornTemplate);
    EXPECT_EQ(entries(workDir), std::vector<std::string>{});
}

}  // namespace
