// Reads the first three settings of the configuration file: settings are
// positional, so the n-th value line holds setting n; lines whose first byte
// is '#' are comments.
#include "config/config.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <limits>

char configLine[1024];

namespace {

// A read stores at most this many characters, terminator included.
constexpr std::streamsize lineLimit = 512;

// Reads the next line into configLine without its line feed. Of a longer
// line only the first characters are kept and the rest is discarded, so the
// following read starts at the next line. A read error leaves the stream
// bad, and nothing more is read from it.
void readLine(std::istream& in) {
    configLine[0] = '\0';
    in.getline(configLine, lineLimit);
    if (in.fail() && !in.eof() && !in.bad()) {
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
}

// atoi's rules (white space, sign, decimal digits), with a value beyond the
// int range reported as the nearest limit instead of being undefined.
int toSettingValue(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

int readConfigValue(std::istream& in) {
    // At end of file the line stays empty, which is a value line: the loop ends.
    do {
        readLine(in);
    } while (configLine[0] == '#');
    return toSettingValue(configLine);
}

void readSettings(std::istream& in) {
    // A value read through a read error is no setting, so the report stops
    // there; the caller sees the error in the stream's state.
    const int inputPin = readConfigValue(in);
    if (in.bad()) return;
    std::cout << "Eingang : " << inputPin << std::endl;
    const int setOutputOnChange = readConfigValue(in);
    if (in.bad()) return;
    std::cout << "wird ein Ausgang gesetzt : " << setOutputOnChange << std::endl;
    const int outputPin = readConfigValue(in);
    if (in.bad()) return;
    std::cout << "Ausgang : " << outputPin << std::endl;
}
