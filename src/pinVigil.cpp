// pinVigil: prints its banner, sets up GPIO, then either creates the default
// configuration file pVigConfig in the working directory or reports its first
// three settings, and ends. The exit status tells which way the run went.
#include "config/config.h"
#include "gpio.h"
#include "safeFile.h"

#include <iostream>
#include <istream>

#include <ext/stdio_filebuf.h>

float version = 0.1F;

namespace {

// Exit statuses.
constexpr int statusDone = 0;
constexpr int statusGpioFailed = 1;
// pVigConfig exists but is no readable regular file; it is left as it is.
constexpr int statusConfigUnusable = 98;
// pVigConfig is missing and could not be created whole.
constexpr int statusConfigNotCreated = 99;

void printBanner() {
    std::cout << "\npinVigil v" << version << '\n' << "(c) 2026 the pinVigil authors" << std::endl;
}

int reportSettings(int fd) {
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in);
    std::istream in(&buffer);
    std::cout << "\nKonfigurationsdatei gefunden!\n\n";
    readSettings(in);
    return statusDone;
}

int useExistingConfig(const OpenedFile& config) {
    if (config.result == OpenResult::opened) return reportSettings(config.fd);
    std::cout << "\n\nKonfigurationsdatei pVigConfig ist nicht lesbar oder keine regulaere Datei, beende\n\n";
    return statusConfigUnusable;
}

int reportNotCreated() {
    std::cout << "\n\nKann Konfigurationsdatei nicht anlegen, beende\n\n";
    return statusConfigNotCreated;
}

int createDefaultConfig() {
    std::cout << "\n\nKonfigurationsdatei pVigConfig nicht gefunden, erzeuge Datei und beende\n\n";
    switch (createWholeFile(configFileName, writeDefaultConfig)) {
    case CreateResult::created: return statusDone;
    case CreateResult::notCreated: return reportNotCreated();
    case CreateResult::notWritten:
        std::cout << "\n\nKann Konfigurationsdatei nicht vollstaendig schreiben, entferne sie und beende\n\n";
        return statusConfigNotCreated;
    case CreateResult::nameTaken: break;
    }
    // Another run (or the user) created the file meanwhile: it is there
    // now, so it is read like any existing one.
    const OpenedFile config = openRegularFile(configFileName);
    if (config.result == OpenResult::missing) return reportNotCreated();
    return useExistingConfig(config);
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
    printBanner();
    if (wiringPiSetup() == -1) return statusGpioFailed;
    const OpenedFile config = openRegularFile(configFileName);
    if (config.result == OpenResult::missing) return createDefaultConfig();
    return useExistingConfig(config);
}
