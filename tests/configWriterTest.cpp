// The default template as written: byte for byte the fixture file.
#include "config/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened yields an empty string, not an error, so callers have to check the
// size. Binary mode keeps the bytes as stored.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string writtenTemplate() {
    std::ostringstream out;
    writeDefaultConfig(out);
    return out.str();
}

TEST(DefaultConfigWriter, WritesTheFixtureByteForByte) {
    const std::string expected = readFixture("pVigConfig.default");
    // Stops the test here, so that a missing fixture is reported as such and not as a faulty
    // template.
    ASSERT_EQ(expected.size(), 1355U) << "fixture missing or changed";
    EXPECT_EQ(writtenTemplate(), expected);
}

TEST(DefaultConfigWriter, EndsInEofMarkerWithoutLineFeed) {
    const std::string text = writtenTemplate();
    EXPECT_TRUE(text.ends_with("\n#\n#EOF"));
}

TEST(DefaultConfigWriter, HasUmlautsOnlyInLines23_24And26) {
    std::istringstream in(writtenTemplate());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string high;
        for (const char c : line)
            if (static_cast<unsigned char>(c) > 0x7F) high += c;
        switch (number) {
        case 23: EXPECT_EQ(high, "\xC3\xBC") << "ü"; break;
        case 24: EXPECT_EQ(high, "\xC3\xA4\xC3\xB6") << "ä, ö"; break;
        case 26: EXPECT_EQ(high, "\xC3\xB6") << "ö"; break;
        default: EXPECT_EQ(high, "") << "line " << number;
        }
    }
    // getline also delivers the last line, "#EOF", although no line feed follows it.
    EXPECT_EQ(number, 29);
}

TEST(DefaultConfigWriter, ReadsBackAsTheDefaults) {
    std::istringstream in(writtenTemplate());
    EXPECT_EQ(readConfigValue(in), 0);
    EXPECT_EQ(readConfigValue(in), 1);
    EXPECT_EQ(readConfigValue(in), 5);
}

}  // namespace
