// The armhf package's preinst: it refuses to install on an ARMv6 board,
// where the package's ARMv7 code would stop with "Illegal instruction",
// and lets every other machine install. A fake uname, first on PATH,
// plays the machine.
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

}  // namespace
