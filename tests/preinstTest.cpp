// The preinst of a package built for ARMv7: it refuses to install on an
// ARMv6 board, where the package's code would stop with "Illegal
// instruction", and lets every other machine install. A fake uname, first
// on PATH, plays the machine. And the build's choice of who gets it: the
// programs that need ARMv7 by their ARM attributes, shown by small object
// files each compiler made.
#include "runProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct PreinstCase {
    const char* machine;  // what uname -m says
    const char* action;   // how dpkg calls the script
    bool refused;
};

void PrintTo(const PreinstCase& c, std::ostream* os) {
    *os << c.machine << " " << c.action;
}

const PreinstCase preinstCases[] = {
    {"armv6l", "install", true},  {"armv6l", "upgrade", true},  {"armv6l", "abort-upgrade", false},
    {"armv7l", "install", false}, {"armv8l", "upgrade", false}, {"aarch64", "install", false},
};

class Preinst : public testing::TestWithParam<PreinstCase> {};

TEST_P(Preinst, RefusesOnlyAnArmv6Board) {
    std::string pattern = (fs::temp_directory_path() / "pinVigil-preinst-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path fakeBin = pattern;
    std::ofstream(fakeBin / "uname") << "#!/bin/sh\necho " << GetParam().machine << "\n";
    fs::permissions(fakeBin / "uname", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const RunResult result =
        runProgram({"env", "PATH=" + fakeBin.string() + ":" + (path == nullptr ? "/usr/bin:/bin" : path), "sh", PREINST,
                    GetParam().action},
                   fakeBin.string(), {});
    fs::remove_all(fakeBin);
    EXPECT_EQ(result.status, GetParam().refused ? 1 : 0);
    if (GetParam().refused) {
        EXPECT_NE(result.err.find("ARMv6"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("armel package"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("README"), std::string::npos) << result.err;
    } else {
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Machines, Preinst, testing::ValuesIn(preinstCases),
                         [](const testing::TestParamInfo<PreinstCase>& info) {
                             std::string name = std::string(info.param.machine) + "_" + info.param.action;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

struct ProgramCase {
    const char* fixture;  // in tests/fixtures/arm, or "" for a file that is no program
    int status;           // of tools/packaging/needs-armv7: 0 needs ARMv7, 1 does not, 2 unreadable
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.fixture;
}

const ProgramCase programCases[] = {
    {"armv5te-armel.o", 1},  // Debian's armel
    {"armv6-raspios.o", 1},  // Raspberry Pi OS's 32-bit compiler
    {"armv7-armhf.o", 0},    // Debian's armhf
    {"armv8-aarch32.o", 0},
    {"arm64.o", 1},  // no ARM attributes; its own architecture keeps it off ARMv6
    {"", 2},
};

class PreinstChoice : public testing::TestWithParam<ProgramCase> {};

TEST_P(PreinstChoice, GoesToTheProgramsThatNeedArmv7) {
    const std::string program = GetParam().fixture[0] == '\0' ? std::string(FIXTURE_DIR) + "/arm/no-such-program"
                                                              : std::string(FIXTURE_DIR) + "/arm/" + GetParam().fixture;
    const RunResult result = runProgram({"sh", NEEDS_ARMV7, program}, FIXTURE_DIR, {});
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, PreinstChoice, testing::ValuesIn(programCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             std::string name = info.param.fixture[0] == '\0' ? "missing" : info.param.fixture;
                             for (char& c : name)
                                 if (c == '-' || c == '.') c = '_';
                             return name;
                         });

}  // namespace
