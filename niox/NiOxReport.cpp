/*
 * Concatenates the text report: the header, then the block of each selected evaluation in a fixed
 * order. A selected evaluation without a result throws through Succeeded and ends the report. The
 * solid angle and the detector efficiency are the exception: they use a default SolidAngle whose
 * writers print the voltage message.
 */
#include "niox/NiOxReport.h"

#include <stdexcept>

#include "niox/ReportFormat.h"

namespace xray {

namespace {

template <typename Result>
const Result& Succeeded(const Evaluation<Result>& evaluation) {
    // Throws with the evaluation's stored message; an empty message gives an exception with empty
    // text.
    if (!evaluation.result)
        throw std::runtime_error(evaluation.error);
    return *evaluation.result;
}

// A solid angle that could not be determined shows the voltage message in its blocks.
SolidAngle SolidAngleOrNone(const Evaluation<SolidAngle>& evaluation) {
    // A default SolidAngle has solidAngle 0, so valid() is false and the writers print only the
    // voltage message.
    return evaluation.result ? *evaluation.result : SolidAngle();
}

}  // namespace

std::string WriteNiOxHeader(const std::string& name, float offset, float step,
                            const std::string& units, uint32_t count) {
    return "\n\t\tFile name:        " + name +
           "\n\t\tSpectrum offset: " + Significant(static_cast<double>(offset), 3, 5) + " (" +
           units + ")\n\t\tEnergy step:      " + Significant(static_cast<double>(step), 3) + " (" +
           units + ")\n\t\tNumber of points: " + std::to_string(count) + "\n\n";
}

std::string WriteNiOxReport(const std::string& header, const NiOxSelection& s,
                            const NiOxResults& r) {
    std::string report = header;
    // Blocks follow this order whatever order the selection was made in; the detector resolution
    // has no block here.
    if (s.energyResolution)
        report += WriteEnergyResolutionBlock(Succeeded(r.energyResolution));
    if (s.inverseHoleCount)
        report += WriteInverseHoleCountBlock(Succeeded(r.inverseHoleCount));
    if (s.fioriPB)
        report += WriteFioriBlock(Succeeded(r.fioriPB));
    if (s.totalPB)
        report += WriteTotalBlock(Succeeded(r.totalPB));
    if (s.moKL)
        report += WriteMoKLRatioBlock(Succeeded(r.moKL));
    if (s.solidAngle)
        report += WriteSolidAngleBlock(SolidAngleOrNone(r.solidAngle));
    if (s.detectorEfficiency)
        report += WriteDetectorEfficiencyBlock(SolidAngleOrNone(r.detectorEfficiency));
    return report;
}

}  // namespace xray
