/*
 * Measures the detector's resolution on the Ni Ka doublet and throws when the spectrum cannot show
 * it. ComputeDetectorResolution takes the channels of the Ni Ka region and passes them to
 * FitNickelKa, which rejects an empty or countless region before running FitMultiplet.
 * CheckIsTheLine then vets the converged fit. The width is converted to Mn Ka by FwhmAtMnKa, and
 * the result keeps the fit itself. Every failure surfaces as DetectorResolutionError with one
 * common leading phrase.
 */
#include "niox/DetectorResolution.h"

#include <cmath>
#include <string>

#include "fit/MultipletFit.h"
#include "niox/NiOxEvaluation.h"
#include "niox/NiOxLines.h"
#include "niox/ReportFormat.h"

namespace xray {

namespace {

constexpr double kMnKaEv = 5898.75;
constexpr double kWidthLawSlope = 2.5;  // eV^2 per eV
// About 2.3548; it turns a Gaussian's sigma into its full width at half maximum.
const double kFwhmPerSigma = 2 * std::sqrt(2 * std::log(2.0));

[[noreturn]] void Fail(const std::string& why) {
    throw DetectorResolutionError("The detector resolution could not be measured at Ni Ka: " + why);
}

double SumOf(const SpectrumRegion& region) {
    double sum = 0.0;
    for (int32_t i = 0; i < region.count; ++i)
        sum += region.counts[i];
    return sum;
}

MultipletFit FitNickelKa(const NiOxLine& line, const SpectrumRegion& region) {
    if (region.count == 0)
        Fail("the spectrum has no channel from " + RegionText(line) +
             ". Check its energy calibration (keV).");
    // The negated test also rejects a NaN sum.
    if (!(SumOf(region) > 0.0))
        Fail("the spectrum has no counts from " + RegionText(line) + ".");
    try {
        // A MultipletFitError is rethrown with the module's own leading sentence so that callers
        // catch a single error type.
        return FitMultiplet(region, line.Components());
    } catch (const MultipletFitError& e) {
        throw DetectorResolutionError(
            std::string("The detector resolution could not be measured at Ni Ka. ") + e.what());
    }
}

// A fit can converge on noise or on a background's slope; only a doublet of enough counts,
// centred in the region and narrower than it, is the Ni Ka line.
void CheckIsTheLine(const NiOxLine& line, const MultipletFit& fit, double fwhmEv) {
    // The comparisons are negated so that a NaN area, centre or width fails too.
    if (!(fit.area >= kMinimumNiKaCounts))
        Fail("the Ni Ka lines have " + Fixed(fit.area, 0) + " counts, fewer than " +
             Fixed(kMinimumNiKaCounts, 0) + ".");
    const double centre = line.components[0].energy + fit.shift;
    if (!(centre >= line.lower && centre <= line.upper))
        Fail("the fitted Ni Ka1 energy, " + Fixed(centre, 3) + " keV, lies outside " +
             RegionText(line) + ".");
    // The region's width in keV, times 1000, is in eV: 7.10 to 7.85 keV allows at most 750 eV.
    if (!(fwhmEv <= 1000 * (line.upper - line.lower)))
        Fail("the fitted FWHM, " + Fixed(fwhmEv, 1) + " eV, is wider than " + RegionText(line) +
             ".");
}

}  // namespace

double FwhmAtMnKa(double fwhmEv, double energyEv) {
    // At 7478.15 eV a 150 eV width gives 22500 - 2.5 × 1579.4 = 18551.5 eV², so about 136.2 eV at
    // Mn Ka.
    const double square = fwhmEv * fwhmEv - kWidthLawSlope * (energyEv - kMnKaEv);
    return square > 0.0 ? std::sqrt(square) : NAN;
}

DetectorResolution ComputeDetectorResolution(const NiOxSpectrum& spectrum) {
    const NiOxLine& line = NiOxLineOf(kNickelKa);
    const ChannelRange range = ChannelsBetween(spectrum, line.lower, line.upper);
    const MultipletFit fit = FitNickelKa(line, RegionOf(spectrum, range));

    DetectorResolution r;
    // The fit's width and shift are in keV, hence the factor 1000 to get eV.
    r.fwhmNiKa = kFwhmPerSigma * 1000 * fit.sigma;
    r.fwhmNiKaError = kFwhmPerSigma * 1000 * fit.sigmaError;
    // The check runs after the width is converted because it compares the width in eV.
    CheckIsTheLine(line, fit, r.fwhmNiKa);
    r.fwhmMnKa = FwhmAtMnKa(r.fwhmNiKa, line.ReferenceEv());
    // At 7478.15 eV this happens for widths at or below sqrt(2.5 × 1579.4) ≈ 62.8 eV.
    if (!std::isfinite(r.fwhmMnKa))
        Fail("the fitted FWHM, " + Fixed(r.fwhmNiKa, 1) +
             " eV, is narrower than the width law allows at Ni Ka.");
    // From the derivative of the square root, d FWHM(Mn Ka) / d FWHM(Ni Ka) = FWHM(Ni Ka) /
    // FWHM(Mn Ka).
    r.fwhmMnKaError = r.fwhmNiKa / r.fwhmMnKa * r.fwhmNiKaError;
    r.peakShift = 1000 * fit.shift;
    r.peakShiftError = 1000 * fit.shiftError;
    r.netCounts = fit.area;
    r.netCountsError = fit.areaError;
    r.chi2PerDof = fit.ChiSquarePerDof();
    r.firstChannel = range.first;
    r.channelCount = range.count;
    r.fit = fit;
    return r;
}

}  // namespace xray
