// The configuration file pVigConfig: its name, the default template that is
// written when it is missing, and the reader that reports its first three
// settings.
#pragma once

#include <iosfwd>

// Relative name, resolved against the current working directory.
inline constexpr const char* configFileName = "pVigConfig";

// Writes the commented default template, 29 lines, the last one "#EOF"
// without a line end. The caller opens and closes the stream and checks it.
void writeDefaultConfig(std::ostream& out);

// The line read last, NUL-terminated. Reads store at most 511 characters.
extern char configLine[1024];

// Returns the integer of the next value line, skipping comment lines (first
// byte '#'). End of file and text without a number give 0; a number beyond
// the 32-bit range gives the nearest limit.
int readConfigValue(std::istream& in);

// Reads settings 1 to 3 and reports each one on standard output right after
// reading it. Nothing after the third value line is read. A read error
// ends the report before the value it hit, with the stream left bad.
void readSettings(std::istream& in);
