// The default configuration file: one block per setting, each made of
// comment lines, the default value and a "#" separator. The text is UTF-8;
// only lines 23, 24 and 26 carry umlauts as such, the rest spell them out.
#include "config/config.h"

#include <iterator>
#include <ostream>

namespace {

// Lines too long for the source are split into adjacent literals.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
constexpr const char* defaultConfigLines[] = {
    "#pinVigil Konfigurationsdatei",
    "#Eingang der abgefragt werden soll nach Schema wiringPi",
    "0",
    "#",
    "#Soll ein Ausgang gesetzt werden wenn eine Aenderung des Eingang detektiert wird ? 0=NEIN 1=JA",
    "1",
    "#",
    "#Falls ein Ausgang gesetzt werden soll, welcher Ausgang soll gesetzt werden ? (Schema wiringPi)",
    "5",
    "#",
    "#Verzoegerung bei Abfrage des Eingangs in Millisekunden. Kleinere Werte bedingen hoehere CPU-Last!",
    "2000",
    "#",
    "#Verzoegerung bei Anliegen eines Eingangssignales in Millisekunden. Kleinere Werte bedingen hoehere "
    "CPU-Last, im Zusammenhang mit Abfrageverzoegerung betrachten!",
    "100",
    "#",
    "#Falls ein Ausgang gesetzt wird, wie lange soll der Ausgang in Millisekunden gehalten werden ?",
    "1000",
    "#",
    "#Die Kommandozeile die ausgfuehrt werden soll wenn der Eingang gesetzt ist. Mit vollem Pfadnamen angeben",
    "/home/pi/do_something.sh",
    "#",
    "#Soll pinVigil permanent (1) oder on demand (0) ausgeführt werden?",
    "#Permanent bedeutet, pinVigil läuft nonstop und ueberwacht den Eingang im Rahmen der eingestellten "
    "Verzögerungszeiten. Vorteil: Reaktionszeit gering / Nachteil : CPU-Last",
    "#On Demand bedeutet, das pinVigil durch bspw. cron zu bestimmten Zeiten gestartet wird, einmalig prueft "
    "ob die Kommandozeile ausgefuehrt werden soll und dann beendet",
    "#On Demand empfiehlt sich bei niedriger zeitlicher Auflösung (ab 1 Ausfuehrung/Minute) zur Reduktion von "
    "CPU-Last und damit Batterieverbrauch",
    "0",
    "#",
    "#EOF",
};
// NOLINTEND(bugprone-suspicious-missing-comma)

}  // namespace

void writeDefaultConfig(std::ostream& out) {
    // Every line but the last ends with a line feed: the file ends in "#EOF".
    const auto* last = std::end(defaultConfigLines) - 1;
    for (const auto* line = std::begin(defaultConfigLines); line != last; ++line)
        out << *line << '\n';
    out << *last;
}
