/*
 * Turns a simulated spectrum into EMSA/MAS text. The header lines are built from the stored
 * parameters and the given acquisition time, followed by one count per channel. Both are formatted
 * by Number, so the text does not depend on the global locale, and EMSAFileText lays them out.
 */
#include "sim/SimulatedEMSAFile.h"

#include "emsa/EMSAWriter.h"

#include <cstdio>
#include <locale>
#include <sstream>

namespace xray {

namespace {

// Ten significant digits in the classic locale: the channel width 0.01 keV x 1000 prints as 10,
// and Poisson counts print as whole numbers.
std::string Number(double value) {
    std::ostringstream out;
    out.exceptions(std::ios_base::badbit);  // a failed allocation must not cut the text short
    out.imbue(std::locale::classic());
    out.precision(10);
    out << value;
    return out.str();
}

// TIME as hh:mm, or hh:mm:ss when the seconds are not zero.
std::string EmsaTime(const CalendarTime& t) {
    // Zero seconds shorten the text, so the default 12:00:00 is written as 12:00.
    const int hour = t.hour, minute = t.minute, second = t.second;
    char text[16];
    if (second != 0)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

}  // namespace

CalendarTime SimulatedAcquisitionTime() {
    CalendarTime t;
    t.year = 2026;
    // Months count from 0, so 0 is January.
    t.month = 0;
    t.day = 1;
    t.hour = 12;
    t.minute = 0;
    t.second = 0;
    return t;
}

std::string WriteSimulatedEMSAText(const SimulatedNiOxSpectrum& s, const std::string& title,
                                   const CalendarTime& acquired) {
    const NiOxSimulationParameters& p = s.parameters;
    const std::vector<EMSAHeaderLine> header = {
        {"FORMAT", "", "EMSA/MAS Spectral Data File"},
        {"VERSION", "", "1.0"},
        {"TITLE", "", title},
        {"DATE", "", EMSADateText(acquired.day, acquired.month + 1, acquired.year)},
        {"TIME", "", EmsaTime(acquired)},
        {"OWNER", "", "xrayutils simulate-niox"},
        {"NPOINTS", "", Number(p.channels)},
        {"NCOLUMNS", "", "1"},
        {"XUNITS", "", "eV"},
        {"YUNITS", "", "counts"},
        {"DATATYPE", "", "Y"},
        {"XPERCHAN", "", Number(kSimulatedChannelWidth * 1000.0)},
        {"OFFSET", "", "0.0"},
        {"SIGNALTYPE", "", "EDS"},
        {"BEAMKV", "kV", Number(p.beamVoltage)},
        {"PROBECUR", "nA", Number(p.probeCurrent)},
        {"LIVETIME", "s", Number(p.liveTime)},
        {"REALTIME", "s", Number(p.realTime)},
        {"XTILTSTGE", "dg", Number(p.xTilt)},
        {"YTILTSTGE", "dg", Number(p.yTilt)},
    };
    std::vector<std::string> values;
    values.reserve(s.counts.size());
    for (double count : s.counts)
        values.push_back(Number(count));
    return EMSAFileText(header, values, 1);
}

}  // namespace xray
