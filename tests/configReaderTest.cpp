// The settings reader: what the first three value lines of a file read as.
#include "config/config.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

namespace {

// One input file and the three integers that consecutive readConfigValue calls must return for it.
// The name becomes part of the test's name, so gtest needs it unique and made of letters, digits
// and underscores.
struct ReaderCase {
    const char* name;
    std::string file;
    std::array<int, 3> values;
};

// Parentheses select the count-and-character constructor; braces would treat both arguments as a
// list of characters.
std::string repeated(std::size_t count, char c) {
    std::string text(count, c);
    return text;
}

// 5001 characters, far beyond the 511 that one read stores. It has to stand before readerCases,
// which copies it while the file's globals are initialised in order.
const std::string longComment = "#" + repeated(5000, 'c');

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

// Only a first byte of '#' makes a comment, so an empty line, "  #5" or a title behind a byte
// order mark uses up a setting and reads as 0. The length cases sit on the limit of 511 stored
// characters: 510 zeros and a 5 fit and give 5, while with 511 zeros and an 8 the 8 is cut off and
// discarded, giving 0. The NUL is added as a separate string because a plain literal would end
// there.
const ReaderCase readerCases[] = {
    {"DefaultValues", "#title\n0\n#\n#c\n1\n#\n5\n#\n2000\n", {0, 1, 5}},
    {"EmptyFile", "", {0, 0, 0}},
    {"OnlyComments", "#a\n#\n#b\n", {0, 0, 0}},
    {"FewerThanThreeValues", "#a\n4\n#b\n", {4, 0, 0}},
    {"LastLineWithoutLineFeed", "1\n2\n3", {1, 2, 3}},
    {"EmptyLineIsSettingOne", "\n7\n8\n9\n", {0, 7, 8}},
    {"BlanksBeforeHashAreAValueLine", "  #5\n6\n7\n", {0, 6, 7}},
    {"TrailingComment", "5 #pin\n6\n7\n", {5, 6, 7}},
    {"Signs", "-3\n+7\n- 4\n", {-3, 7, 0}},
    {"HexIsNotRead", "0x10\n010\n1e3\n", {0, 10, 1}},
    {"LeadingWhiteSpace", "\t 42\n\v\f9\n 3x\n", {42, 9, 3}},
    {"TextIsZero", "ein\nzwei\n\xC3\xBC\n", {0, 0, 0}},
    {"CrLfLineEnds", "#title\r\n5\r\n#\r\n6\r\n7\r\n", {5, 6, 7}},
    {"ByteOrderMarkMakesTitleAValueLine", "\xEF\xBB\xBF#title\n0\n#\n1\n5\n", {0, 0, 1}},
    {"NulByteEndsTheNumber", "12" + std::string(1, '\0') + "3\n4\n5\n", {12, 4, 5}},
    {"Int32Limits", "2147483647\n-2147483648\n0\n", {2147483647, -2147483648, 0}},
    {"BeyondInt32GivesNearestLimit",
     "2147483648\n-2147483649\n99999999999999999999999\n",
     {2147483647, -2147483648, 2147483647}},
    {"ValueLineOf511CharactersIsReadWhole", repeated(510, '0') + "5\n6\n7\n", {5, 6, 7}},
    {"ValueLineOf512CharactersKeeps511", repeated(511, '0') + "8\n6\n7\n", {0, 6, 7}},
    {"LongValueLineRestIsDiscarded", "1234" + repeated(600, 'x') + "\n2\n3\n", {1234, 2, 3}},
    {"LongDigitLineIsClamped",
     repeated(2000, '9') + "\n-" + repeated(2000, '9') + "\n3\n",
     {2147483647, -2147483648, 3}},
    {"LongValueLineAtEndOfFile", "1\n2\n3" + repeated(700, '3'), {1, 2, 2147483647}},
    {"CommentOf511CharactersIsSkipped", "#" + repeated(510, 'c') + "\n1\n2\n3\n", {1, 2, 3}},
    {"CommentOf512CharactersIsSkippedWhole", "#" + repeated(511, 'c') + "\n1\n2\n3\n", {1, 2, 3}},
    {"LongCommentsDoNotBreakLaterSettings",
     longComment + "\n1\n" + longComment + "\n" + longComment + "\n2\n3\n",
     {1, 2, 3}},
    {"LongCommentCarryingHashesAndDigits", "#" + repeated(600, '#') + "42\n1\n2\n3\n", {1, 2, 3}},
    {"LongCommentAtEndOfFile", "1\n" + longComment, {1, 0, 0}},
};

class ConfigReader : public testing::TestWithParam<ReaderCase> {};

// All three reads share one stream, so a line that is wrongly split or skipped shifts the values
// after it and shows up in the comparison.
TEST_P(ConfigReader, ReadsTheFirstThreeValueLines) {
    std::istringstream in(GetParam().file);
    std::array<int, 3> values{};
    for (int& value : values)
        value = readConfigValue(in);
    EXPECT_EQ(values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigReader, testing::ValuesIn(readerCases),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// Runs readSettings on the text and returns what it printed.
std::string reportOf(std::istream& in) {
    std::ostringstream printed;
    // readSettings writes straight to std::cout, so its buffer is swapped for the length of the
    // call; rdbuf returns the previous one.
    std::streambuf* const console = std::cout.rdbuf(printed.rdbuf());
    readSettings(in);
    // Must happen before printed is destroyed, or std::cout would keep pointing at a dead buffer.
    std::cout.rdbuf(console);
    return printed.str();
}

TEST(ReadSettings, ReportsEachValueOnItsOwnLine) {
    std::istringstream in("#title\n0\n#\n1\n#\n-5\n");
    EXPECT_EQ(reportOf(in), "Eingang : 0\nwird ein Ausgang gesetzt : 1\nAusgang : -5\n");
}

TEST(ReadSettings, ReadsNothingAfterTheThirdValueLine) {
    std::istringstream in("#title\n0\n#\n1\n#\n5\n#rest\n2000\n");
    reportOf(in);
    std::string next;
    // Works without clearing the stream: the third read took "5" with its line feed and left the
    // state good, so the next line is "#rest".
    std::getline(in, next);
    EXPECT_EQ(next, "#rest");
}

// configLine is shared by all reads and keeps its content after the report. Of the 800 digits the
// first 511 remain, followed by the terminator.
TEST(ReadSettings, KeepsTheLineReadLastInConfigLine) {
    std::istringstream in("1\n2\n" + repeated(800, '3') + "\n");
    reportOf(in);
    EXPECT_EQ(std::string(configLine), repeated(511, '3'));
}

// Serves its text, then fails as a file stream does on a read error: the
// stream turns bad.
class FailingAfter : public std::streambuf {
public:
    explicit FailingAfter(std::string text) : text(std::move(text)) {}

protected:
    // Called when the get area is used up: the first call hands out the whole text, the next one
    // throws. The istream catches the exception and sets badbit instead of passing it on, as its
    // exception mask is empty.
    int_type underflow() override {
        if (served) throw std::ios_base::failure("read error");
        // Set before the recursive call below, so that an empty text throws at once instead of
        // recursing without end.
        served = true;
        setg(text.data(), text.data(), text.data() + text.size());
        return text.empty() ? underflow() : traits_type::to_int_type(text[0]);
    }

private:
    // The get area points into this string, so it must stay unchanged while the stream reads.
    std::string text;
    bool served = false;
};

// The text delivered before the error, and the exact output expected up to that point.
struct ReadErrorCase {
    const char* name;
    std::string beforeError;
    std::string report;
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// The value being read when the error strikes is not reported, nor is
// anything after it: the report stops, and the stream stays bad.
const ReadErrorCase readErrorCases[] = {
    {"AtOnce", "", ""},
    {"InTheFirstValueLine", "1", ""},
    {"AfterTheFirstValue", "1\n", "Eingang : 1\n"},
    {"InAComment", "1\n#com", "Eingang : 1\n"},
    {"InAnOverlongComment", "1\n2\n#" + repeated(600, 'c'), "Eingang : 1\nwird ein Ausgang gesetzt : 2\n"},
    {"InAnOverlongValueLine", "1\n2\n" + repeated(600, '3'), "Eingang : 1\nwird ein Ausgang gesetzt : 2\n"},
};

class ReadSettingsOnAReadError : public testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadSettingsOnAReadError, StopsTheReportWhereItStruck) {
    // Declared before the stream, which keeps a pointer to it and so must be destroyed first.
    FailingAfter failing(GetParam().beforeError);
    std::istream in(&failing);
    EXPECT_EQ(reportOf(in), GetParam().report);
    // An overlong line makes readLine clear the stream before it discards the rest; an error
    // during that discarding must still be left visible to the caller.
    EXPECT_TRUE(in.bad());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadSettingsOnAReadError, testing::ValuesIn(readErrorCases),
                         [](const testing::TestParamInfo<ReadErrorCase>& info) { return info.param.name; });

// The comment is read whole and the error strikes on the next line. readLine empties configLine
// before each attempt, so the old '#' cannot keep the loop going, neither in this call nor in a
// later one on the bad stream.
TEST(ReadConfigValue, GivesZeroOnceTheStreamIsBad) {
    FailingAfter failing("#only a comment\n");
    std::istream in(&failing);
    EXPECT_EQ(readConfigValue(in), 0);
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(readConfigValue(in), 0);
}

}  // namespace
