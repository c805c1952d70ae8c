/*
 * Decides whether a spectrum may enter a detector's QC history and returns the reason in words, or
 * an empty string when it may. SpectrumProblem checks in order: the read error, then the declared
 * signal type and energy-loss axis from the parsed header, and only after those does it inspect
 * the file's data section again. The first problem found is the one returned. ConditionsChange
 * compares a new entry with an earlier one on voltage, channel count and channel width, in that
 * order.
 */
#include "qc/QcAdmission.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <new>

#include "emsa/DataSection.h"

namespace xrayutils {

namespace {

constexpr double kChannelWidthTolerance = 0.001;  // relative

// Six significant digits, as people write a voltage or a width.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string SignalProblem(const xray::EMSASpectrum& r) {
    // A signal type counts as declared if its keyword was read or any text was kept for it. A
    // header with no SIGNALTYPE at all is therefore not refused here.
    const bool declared = r.keywordsRead.count("SIGNALTYPE") != 0 || !r.signaltypeText.empty();
    if (declared && r.signaltype != xray::SignalType::EDS)
        return "it is not an EDS spectrum (SIGNALTYPE " + r.signaltypeText + ")";
    // Lower-casing the label means "Energy Loss" and "energy loss" both match.
    if (LowerCase(r.xlabel).find("loss") != std::string::npos)
        return "it is not an EDS spectrum: its energy axis is an energy loss (XLABEL " + r.xlabel +
               ")";
    return "";
}

std::string DataProblem(const std::string& path) {
    xray::DataSection data;
    try {
        data = xray::InspectSpectrumFileData(path);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    }
    if (data.firstWithoutNumber >= 0)
        return "after " + std::to_string(data.firstWithoutNumber) +
               " channels its data hold something that is not a number";
    if (data.valuesGiven < data.npoints)
        return "its channel values end after " + std::to_string(data.valuesGiven) + " of the " +
               std::to_string(data.npoints) + " channels NPOINTS gives";
    return "";
}

}  // namespace

std::string SpectrumProblem(const ReadSpectrum& spectrum) {
    if (!spectrum.readError.empty())
        return spectrum.readError;
    const std::string signal = SignalProblem(spectrum.record);
    return signal.empty() ? DataProblem(spectrum.file) : signal;
}

std::string ConditionsChange(const QcEntry& entry, const QcEntry& earlier) {
    const double voltage = entry.spectrum.acquisition.voltage;
    const double earlierVoltage = earlier.spectrum.acquisition.voltage;
    // Two NaN voltages, where neither entry has a voltage, count as equal here, which == alone
    // would not allow.
    if (!(voltage == earlierVoltage || (std::isnan(voltage) && std::isnan(earlierVoltage))))
        return "its beam voltage is " + Number(voltage) + " kV, the detector's entries have " +
               Number(earlierVoltage) + " kV";
    if (entry.spectrum.counts.size() != earlier.spectrum.counts.size())
        return "it has " + std::to_string(entry.spectrum.counts.size()) +
               " channels, the detector's entries have " +
               std::to_string(earlier.spectrum.counts.size());
    const double step = entry.spectrum.step, earlierStep = earlier.spectrum.step;
    // The tolerance is relative to the earlier width. With 0.01 keV channels, 0.010005 keV passes
    // and 0.0101 keV fails. The negated comparison also refuses a NaN width.
    if (!(std::fabs(step - earlierStep) <= kChannelWidthTolerance * std::fabs(earlierStep)))
        return "its channels are " + Number(1000 * step) + " eV wide, the detector's entries' " +
               Number(1000 * earlierStep) + " eV";
    return "";
}

}  // namespace xrayutils
