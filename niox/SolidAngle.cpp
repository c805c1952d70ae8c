/*
 * Computes the collection solid angle and the detector efficiency from the net Ni K counts, the
 * film thickness, live time, probe current, voltage and tilts. It then writes them as two report
 * blocks. Both writers print the voltage message in place of numbers when the solid angle is not
 * positive or is NaN.
 */
#include "niox/SolidAngle.h"

#include <cmath>

#include "niox/CountingUncertainty.h"
#include "niox/ReportFormat.h"

namespace xray {

namespace {

// 180/π; dividing by it converts degrees to radians.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kCurrentFactor = 1000;
constexpr double kEfficiencyNormal = 0.7864;

struct VoltageEntry {
    double kilovolts, factor;
};
// Matched only by exact equality in VoltageFactor.
constexpr VoltageEntry kVoltageFactors[] = {{80, 2.6},  {100, 2.9}, {120, 3.2},
                                            {200, 4.0}, {300, 4.8}, {400, 5.3}};

const char* const kSolidAngleTitle = "\n************ Results of solid-angle ************\n";
const char* const kEfficiencyTitle = "\n******** Results of detector efficiency ********\n";
const char* const kVoltageMessage =
    "\n Wrong accelerating voltage "
    "\n Solid angle can be determined only at "
    "\n 80, 100, 120, 200, 300 and 400 kV\n"
    " \n************************************************\n\n";

double CombinedTilt(double xTilt, double yTilt) {
    const double tx = std::tan(xTilt / kDegreesPerRadian);
    const double ty = std::tan(yTilt / kDegreesPerRadian);
    // Combines the two tilts as atan(sqrt(tan²x + tan²y)). With one tilt at zero the result is the
    // other tilt in radians, and with both at zero it is 0, so cos is 1.
    return std::atan(std::sqrt(tx * tx + ty * ty));
}

// s, s + s and 3 s, with s the relative counting error of `net` applied to `value`.
SigmaErrors RelativeErrors(double net, double value) {
    // Equals value / sqrt(net). For net = 10000 and value = 0.1, s = 0.001. A zero net count gives
    // NaN.
    const double s = std::sqrt(net) * value / net;
    return SigmaErrors{s, s + s, 3 * s};
}

}  // namespace

double VoltageFactor(double voltage) {
    // Exact comparison of doubles, so 199.9 kV gives 0.
    for (const VoltageEntry& e : kVoltageFactors)
        if (voltage == e.kilovolts)
            return e.factor;
    return 0.0;
}

SolidAngle ComputeSolidAngle(const SolidAngleInput& in, const WindowTable& windows) {
    SolidAngle r;
    r.net = windows(kNickelK, kNet);
    r.background = windows(kNickelK, kBackground);
    r.filmThickness = in.filmThickness;
    r.liveTime = in.liveTime;
    r.probeCurrent = in.probeCurrent;
    r.voltageFactor = VoltageFactor(in.voltage);
    r.tilt = CombinedTilt(in.xTilt, in.yTilt);
    // A zero voltage factor makes the solid angle 0. Efficiency then divides by zero and holds a
    // non-finite value, but valid() is false and the writers print no numbers.
    r.solidAngle = (r.voltageFactor * std::cos(r.tilt) * r.net) /
                   (in.filmThickness * in.liveTime * (in.probeCurrent * kCurrentFactor));
    r.efficiency = r.net / (in.liveTime * in.probeCurrent * r.solidAngle);
    r.normalisedEfficiency = r.efficiency / kEfficiencyNormal;
    r.solidAngleErrors = RelativeErrors(r.net, r.solidAngle);
    // Unlike the sigma errors, this uses the variance of the net count from NetVariance, not the
    // net count alone.
    r.solidAngleUncertainty = std::sqrt(NetVariance(windows, kNickelK)) * r.solidAngle / r.net;
    r.efficiencyErrors = RelativeErrors(r.net, r.efficiency);
    r.normalisedEfficiencyErrors = RelativeErrors(r.net, r.normalisedEfficiency);
    return r;
}

std::string WriteSolidAngleBlock(const SolidAngle& r) {
    // NaN > 0 is false, so a NaN solid angle also takes this branch.
    if (!r.valid())
        return std::string(kSolidAngleTitle) + kVoltageMessage;
    return kSolidAngleTitle + MeasuredNiKIntensities(r.net, r.background) +
           "\n\n\t\tFilm thikness:    " + Fixed(r.filmThickness, 1) +
           " (nm)\n\t\tAcquisition time: " + Fixed(r.liveTime, 1) +
           " (s)\n\t\tProbe current:    " + Fixed(r.probeCurrent, 1) +
           " (nA)\n\n\t\tCollection angle:  " + Fixed(r.solidAngle, 4) + " (sr)" +
           SigmaErrorLines(r.solidAngleErrors, 4, " ", " (sr)") + kBlockEnd;
}

std::string WriteDetectorEfficiencyBlock(const SolidAngle& r) {
    // The same validity check as the solid-angle block, so both blocks show the message together.
    if (!r.valid())
        return std::string(kEfficiencyTitle) + kVoltageMessage;
    const char* const unit = " (cps/nA/sr)";
    return kEfficiencyTitle + MeasuredNiKIntensities(r.net, r.background) +
           "\n\t\tAcquisition time: " + Fixed(r.liveTime, 1) +
           " (s)\n\t\tProbe current:    " + Fixed(r.probeCurrent, 1) +
           " (nA)\n\t\tCollection angle:  " + Fixed(r.solidAngle, 4) +
           " (sr)\n\n\t\tDetector efficiency: " + Fixed(r.efficiency, 4) + unit +
           SigmaErrorLines(r.efficiencyErrors, 4, " ", unit) +
           "\n\n\t\tNormalized detector efficiency: " + Fixed(r.normalisedEfficiency, 4) + unit +
           SigmaErrorLines(r.normalisedEfficiencyErrors, 4, " ", unit) + kBlockEnd;
}

}  // namespace xray
