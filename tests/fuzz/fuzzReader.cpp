// libFuzzer target for the settings reader: any bytes as the configuration
// file. Whatever the file holds, the report is three lines, each its label
// followed by a decimal integer in the 32-bit range.
#include "config/config.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The decimal digits after the label, read back the way a user's script would.
bool isInt32(const std::string& text) {
    if (text.empty() || text.size() > 11) return false;
    std::size_t digits = text[0] == '-' ? 1 : 0;
    if (digits == text.size()) return false;
    for (std::size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= INT_MIN && value <= INT_MAX;
}

void check(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "fuzzReader: " << what << '\n';
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream report;
    std::streambuf* const console = std::cout.rdbuf(report.rdbuf());
    readSettings(file);
    std::cout.rdbuf(console);

    std::istringstream lines(report.str());
    std::string line;
    for (const std::string_view label : {"Eingang : ", "wird ein Ausgang gesetzt : ", "Ausgang : "}) {
        check(static_cast<bool>(std::getline(lines, line)), "fewer than three report lines");
        check(line.starts_with(label), "report line without its label");
        check(isInt32(line.substr(label.size())), "report value is no 32-bit integer");
    }
    check(!std::getline(lines, line), "more than three report lines");
    check(report.str().ends_with('\n'), "last report line without its line end");
    return 0;
}
