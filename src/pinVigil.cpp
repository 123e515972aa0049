// pinVigil: prints its banner, sets up GPIO, then either creates the default
// configuration file pVigConfig in the working directory or reports its first
// three settings, and ends. The exit status tells which way the run went.
#include "config/config.h"
#include "gpio.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <sys/stat.h>

float version = 0.1F;

namespace {

// Exit statuses.
constexpr int statusDone = 0;
constexpr int statusGpioFailed = 1;
// pVigConfig exists but is no readable regular file; it is left as it is.
constexpr int statusConfigUnusable = 98;
// pVigConfig is missing and could not be created whole.
constexpr int statusConfigNotCreated = 99;

enum class ConfigFileKind { missing, regularFile, unusable };

// Looks at what stands at configFileName without opening it, so that a FIFO
// or device never blocks the run. Links are followed; a dangling link counts
// as unusable, not as missing, so that nothing is created through it.
ConfigFileKind inspectConfigFile() {
    struct stat target {};
    if (stat(configFileName, &target) == 0)
        return S_ISREG(target.st_mode) ? ConfigFileKind::regularFile : ConfigFileKind::unusable;
    struct stat link {};
    if (errno == ENOENT && lstat(configFileName, &link) != 0 && errno == ENOENT) return ConfigFileKind::missing;
    return ConfigFileKind::unusable;
}

void printBanner() {
    std::cout << "\npinVigil v" << version << '\n' << "(c) 2026 the pinVigil authors" << std::endl;
}

int reportUnusableConfig() {
    std::cout << "\n\nKonfigurationsdatei pVigConfig ist nicht lesbar oder keine regulaere Datei, beende\n\n";
    return statusConfigUnusable;
}

// Creates the file only where no file of that name exists: O_CREAT|O_EXCL
// neither follows a link nor replaces anything.
int createDefaultConfig() {
    std::cout << "\n\nKonfigurationsdatei pVigConfig nicht gefunden, erzeuge Datei und beende\n\n";
    std::ofstream out(configFileName, std::ios::out | std::ios::noreplace);
    if (!out) {
        std::cout << "\n\nKann Konfigurationsdatei nicht anlegen, beende\n\n";
        return statusConfigNotCreated;
    }
    writeDefaultConfig(out);
    out.close();
    if (!out) {
        // A torn template would be read back as settings on the next run.
        std::remove(configFileName);
        std::cout << "\n\nKann Konfigurationsdatei nicht vollstaendig schreiben, entferne sie und beende\n\n";
        return statusConfigNotCreated;
    }
    return statusDone;
}

int reportSettings() {
    std::ifstream in(configFileName);
    if (!in) return reportUnusableConfig();
    std::cout << "\nKonfigurationsdatei gefunden!\n\n";
    readSettings(in);
    return statusDone;
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
    printBanner();
    if (wiringPiSetup() == -1) return statusGpioFailed;
    switch (inspectConfigFile()) {
    case ConfigFileKind::missing: return createDefaultConfig();
    case ConfigFileKind::regularFile: return reportSettings();
    case ConfigFileKind::unusable: break;
    }
    return reportUnusableConfig();
}
