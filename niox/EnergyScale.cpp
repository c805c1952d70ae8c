/*
 * Measures how far each NiOx line's fitted energy sits from its reference and fits a weighted
 * straight line of measured against reference energies. ComputeEnergyScale walks the line table;
 * each line comes either from its own multiplet fit (MeasureLine) or, for Ni Ka when a detector
 * resolution is given, from that fit (TakeNickelKa). Lines that pass go to scale.lines and the
 * others to scale.leftOut with their reason. FitScale runs only once at least two lines have
 * passed.
 */
#include "niox/EnergyScale.h"

#include <algorithm>
#include <cmath>

#include "fit/MultipletFit.h"
#include "niox/DetectorResolution.h"
#include "niox/NiOxEvaluation.h"
#include "niox/NiOxLines.h"
#include "niox/ReportFormat.h"

namespace xray {

namespace {

// Turns a fitted standard deviation into a FWHM, about 2.3548, so a width can be compared with a
// region's span.
const double kFwhmPerSigma = 2 * std::sqrt(2 * std::log(2.0));

// Why a line of these counts cannot be used, or "" when it can.
std::string CountsRejection(double counts, double error) {
    // Both tests must hold: 300 counts with standard error 40 fails, since 300 < 10 x 40 = 400. A
    // NaN count or error makes the comparison false and so rejects the line.
    if (counts >= kMinimumLineCounts && counts >= kMinimumLineSignificance * error)
        return "";
    return "It has " + Fixed(counts, 0) + " counts (standard error " + Fixed(error, 0) +
           "), fewer than " + Fixed(kMinimumLineCounts, 0) + " or " +
           Fixed(kMinimumLineSignificance, 0) + " standard errors.";
}

// Why a fitted line cannot be used, or "" when it can.
std::string Rejection(const NiOxLine& line, const MultipletFit& fit) {
    // Counts are tested first, so a weak line is reported for its counts even when its centre or
    // width is also out of range.
    const std::string counts = CountsRejection(fit.area, fit.areaError);
    if (!counts.empty())
        return counts;
    // The centre in keV is the first component's reference energy moved by the fitted shift; the
    // negated comparisons also reject a NaN centre or sigma.
    const double centre = line.components[0].energy + fit.shift;
    if (!(centre >= line.lower && centre <= line.upper))
        return "Its fitted energy, " + Fixed(centre, 3) + " keV, lies outside " + RegionText(line) +
               ".";
    // The Ni Ka region, 7.10 to 7.85 keV, is 0.75 keV wide, so a fitted sigma above about 0.318
    // keV rejects the line.
    if (!(kFwhmPerSigma * fit.sigma <= line.upper - line.lower))
        return "Its fitted FWHM is wider than " + RegionText(line) + ".";
    return "";
}

// The line's measurement, or false with the reason in `why`.
bool MeasureLine(const NiOxSpectrum& spectrum, const NiOxLine& line, EnergyScaleLine& measured,
                 std::string& why) {
    // The region is clipped to the spectrum, so a region only partly covered is fitted on the
    // channels that exist.
    const ChannelRange range = ChannelsBetween(spectrum, line.lower, line.upper);
    if (range.count == 0) {
        why = "The spectrum has no channel from " + RegionText(line) + ".";
        return false;
    }
    MultipletFit fit;
    try {
        // Only the fit's own error is turned into a reason here; other exceptions pass on to the
        // caller.
        fit = FitMultiplet(RegionOf(spectrum, range), line.Components());
    } catch (const MultipletFitError& e) {
        why = e.what();
        return false;
    }
    why = Rejection(line, fit);
    if (!why.empty())
        return false;
    measured.name = line.name;
    measured.referenceEv = line.ReferenceEv();
    // fit.shift is in keV and is scaled to eV: a shift of 0.0021 keV on Ni Ka gives 7478.15 + 2.1
    // = 7480.25 eV.
    measured.measuredEv = measured.referenceEv + 1000 * fit.shift;
    measured.errorEv = 1000 * fit.shiftError;
    measured.netCounts = fit.area;
    return true;
}

// The Ni Ka line from the detector resolution's fit, or false with the reason in `why`.
bool TakeNickelKa(const DetectorResolution& resolution, EnergyScaleLine& measured,
                  std::string& why) {
    // Only the counts test applies here; the centre and width tests of Rejection are not made. The
    // resolution's shift and its error are used as eV without scaling.
    why = CountsRejection(resolution.netCounts, resolution.netCountsError);
    if (!why.empty())
        return false;
    const NiOxLine& line = NiOxLineOf(kNickelKa);
    measured.name = line.name;
    measured.referenceEv = line.ReferenceEv();
    measured.measuredEv = measured.referenceEv + resolution.peakShift;
    measured.errorEv = resolution.peakShiftError;
    measured.netCounts = resolution.netCounts;
    return true;
}

// The weighted straight line measured = zero + (1 + gain) reference, about the weighted mean
// reference energy so that its two parameters are uncorrelated.
void FitScale(EnergyScale& scale) {
    double s = 0.0, sr = 0.0;
    for (const EnergyScaleLine& l : scale.lines) {
        const double w = 1.0 / (l.errorEv * l.errorEv);
        s += w;
        sr += w * l.referenceEv;
    }
    // Centring the reference energies on their weighted mean makes the sum of w r zero, so the
    // value at the mean and the slope come out uncorrelated.
    const double mean = sr / s;
    double srr = 0.0, sm = 0.0, srm = 0.0;
    for (const EnergyScaleLine& l : scale.lines) {
        const double w = 1.0 / (l.errorEv * l.errorEv);
        const double r = l.referenceEv - mean;
        srr += w * r * r;
        sm += w * l.measuredEv;
        srm += w * r * l.measuredEv;
    }
    const double atMean = sm / s;
    // With sum(w r) = 0 the weighted slope reduces to sum(w r m) / sum(w r^2); the value at the
    // mean is the weighted mean of the measured energies.
    const double slope = srm / srr;
    double chiSquare = 0.0;
    for (const EnergyScaleLine& l : scale.lines) {
        const double residual = l.measuredEv - atMean - slope * (l.referenceEv - mean);
        chiSquare += residual * residual / (l.errorEv * l.errorEv);
    }
    const int dof = static_cast<int>(scale.lines.size()) - 2;
    // With two lines the straight line passes through both, dof is 0, and chi2PerDof is reported
    // as 0.
    scale.chi2PerDof = dof > 0 ? chiSquare / dof : 0.0;
    // Errors grow by sqrt(chi2PerDof) only above 1: a chi2PerDof of 4 doubles them, while one
    // below 1 leaves them as the weights give them.
    const double inflation = std::max(1.0, scale.chi2PerDof);
    scale.zeroOffset = atMean - slope * mean;
    // The offset is the line's value at reference 0, extrapolated from the mean, so its variance
    // adds mean^2 / srr to the variance 1/s at the mean.
    scale.zeroOffsetError = std::sqrt((1.0 / s + mean * mean / srr) * inflation);
    // A slope of 1.002 gives a gain deviation of +0.2 %.
    scale.gainDeviationPercent = 100 * (slope - 1);
    scale.gainDeviationPercentError = 100 * std::sqrt(inflation / srr);
}

}  // namespace

EnergyScale ComputeEnergyScale(const NiOxSpectrum& spectrum, const DetectorResolution* nickelKa) {
    EnergyScale scale;
    // The table is in energy order (O Ka, Ni Ka, Ni Kb, Mo Ka), so scale.lines keeps that order.
    for (int32_t id = 0; id < kNiOxLineCount; ++id) {
        const NiOxLine& line = NiOxLineOf(static_cast<NiOxLineId>(id));
        EnergyScaleLine measured;
        std::string why;
        // With a null nickelKa, Ni Ka is fitted from the spectrum like the other lines.
        const bool taken = id == kNickelKa && nickelKa ? TakeNickelKa(*nickelKa, measured, why)
                                                       : MeasureLine(spectrum, line, measured, why);
        if (taken) {
            scale.lines.push_back(measured);
        } else {
            scale.leftOut.push_back(std::string(line.name) + " left out. " + why);
        }
    }
    // A straight line needs two points; the message lists every left-out line's reason after the
    // count.
    if (scale.lines.size() < 2) {
        std::string message =
            "The energy scale could not be measured: it needs two lines with enough counts, and "
            "the spectrum has " +
            std::to_string(scale.lines.size()) + ".";
        for (const std::string& reason : scale.leftOut)
            message += " " + reason;
        throw EnergyScaleError(message);
    }
    FitScale(scale);
    return scale;
}

}  // namespace xray
