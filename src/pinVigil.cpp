// pinVigil: prints its banner, sets up GPIO, then either creates the default
// configuration file pVigConfig in the working directory or reports its first
// three settings, and ends. The exit status tells which way the run went.
#include "config/config.h"
#include "directoryLock.h"
#include "gpio.h"
#include "safeFile.h"

#include <csignal>
#include <iostream>
#include <istream>

#include <fcntl.h>
#include <ext/stdio_filebuf.h>

// The release, from debian/changelog (the build defines PINVIGIL_RELEASE).
float version = PINVIGIL_RELEASE;

namespace {

// Exit statuses.
constexpr int statusDone = 0;
constexpr int statusGpioFailed = 1;
// The work was done, but standard output, its only report, took not all
// of what the run printed.
constexpr int statusOutputFailed = 97;
// pVigConfig exists but is no readable regular file; it is left as it is.
constexpr int statusConfigUnusable = 98;
// pVigConfig is missing and could not be created whole.
constexpr int statusConfigNotCreated = 99;

// A closed standard descriptor is given /dev/null, read-only, so that no
// file the run opens can take its number: writes to it then fail as they
// would have on the closed one, and are reported as such. A file-size limit
// makes a write fail (EFBIG), and a reader that went away makes writes to
// its pipe fail (EPIPE), instead of killing the run halfway.
void guardTheProcess() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDONLY | O_NOCTTY);  // takes the lowest free number
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

// A run that did its work yet lost part of its output has not succeeded.
int withOutputChecked(int status) {
    std::cout.flush();
    return status == statusDone && !std::cout ? statusOutputFailed : status;
}

void printBanner() {
    std::cout << "\npinVigil v" << version << '\n' << "(c) 2026 the pinVigil authors" << std::endl;
}

int reportUnusable() {
    std::cout << "\n\nKonfigurationsdatei pVigConfig ist nicht lesbar oder keine regulaere Datei, beende\n\n";
    return statusConfigUnusable;
}

// A read error ends the report where it struck, as an unreadable file.
int reportSettings(int fd) {
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in);
    std::istream in(&buffer);
    std::cout << "\nKonfigurationsdatei gefunden!\n\n";
    readSettings(in);
    return in.bad() ? reportUnusable() : statusDone;
}

int useExistingConfig(const OpenedFile& config) {
    if (config.result == OpenResult::opened) return reportSettings(config.fd);
    return reportUnusable();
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

int createOrReport() {
    const OpenedFile config = openRegularFile(configFileName);
    if (config.result == OpenResult::missing) return createDefaultConfig();
    return useExistingConfig(config);
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
    guardTheProcess();
    printBanner();
    if (wiringPiSetup() == -1) return statusGpioFailed;
    const int lock = lockDirectory();
    const int status = createOrReport();
    unlockDirectory(lock);
    return withOutputChecked(status);
}
