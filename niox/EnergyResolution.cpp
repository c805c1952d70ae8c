/*
 * Measures the width of the Ni Ka line by fitting one Gaussian, then writes the fitted curve for
 * plotting. ComputeEnergyResolution finds the table rows for 7.08 to 7.88 keV and copies their
 * counts. SelectPeakWindow cuts a peak region from them, which is normalised by the window's
 * maximum and fitted by FitGaussianPeak. Widths in channels become eV through the channel step.
 * The fit is rejected unless it lies inside the window, and only then is the curve written.
 * WriteEnergyResolutionBlock formats the figures as report text.
 */
#include "niox/EnergyResolution.h"

#include <cmath>

#include "fit/GaussianFit.h"
#include "niox/ReportFormat.h"

namespace xray {

namespace {

constexpr double kWindowLow = 7.08;    // keV
constexpr double kWindowHigh = 7.88;   // keV
constexpr double kMnKaToNiKa = 926.0;  // eV per keV of step, i.e. 0.926 x 1000
constexpr double kPi = 3.14159265358979323846;

struct FitWindow {
    int32_t start = 0;
    int32_t count = 0;
};

// The window starts at the last row at or below kWindowLow seen before the first row
// inside the interval, so that, whatever the calibration, start + count never passes
// the end of the table.
FitWindow FindFitWindow(const EnergyCountTable& table) {
    FitWindow w;
    for (int32_t i = 0; i < table.nrows(); ++i) {
        const double energy = table(i, 0);
        // Rows are read in order, and the first row above 7.88 keV ends the scan. If no row lies
        // at or below 7.08 keV, start stays 0.
        if (energy <= kWindowLow) {
            if (w.count == 0)
                w.start = i;
        } else if (energy <= kWindowHigh) {
            ++w.count;
        } else {
            break;
        }
    }
    return w;
}

// The first maximum of the values.
double Maximum(const Array1D<double>& values) {
    // Callers pass a non-empty array; the window count was checked to be positive first.
    double max = values[0];
    for (double v : values)
        if (v > max)
            max = v;
    return max;
}

void Normalise(Array1D<double>& values, double max) {
    for (double& v : values)
        v /= max;
}

GaussianFit FitNiKa(const Array1D<double>& region) {
    try {
        // Only GaussianFitError is translated; any other exception passes through unchanged.
        return FitGaussianPeak(region).fit;
    } catch (const GaussianFitError& e) {
        throw EnergyResolutionError(std::string("The Ni Ka line could not be measured. ") +
                                    e.what());
    }
}

// A downward parabola through the logarithm of any hump-shaped or falling counts gives some
// Gaussian; only one centred inside the window and narrower than it is a measured line.
void CheckFitInsideWindow(const FitWindow& w, int32_t regionStart, const GaussianFit& g,
                          double centreEnergy, double fwhmEv, double step) {
    // Here mu counts channels from the region's start, so regionStart + mu is the centre's index
    // within the window's counts.
    const double centre = regionStart + g.mu;
    if (!(centre >= 0.0 && centre <= w.count - 1))
        throw EnergyResolutionError(
            "The Ni Ka line could not be measured: the fitted peak centre, " +
            Fixed(centreEnergy, 3) +
            " keV, lies outside the fit window from 7.08 to 7.88 keV. The spectrum shows no Ni "
            "Ka peak there.");
    // The window's width in eV is count × step × 1000; for example, 40 channels of 0.02 keV allow
    // at most 800 eV.
    if (!(fwhmEv <= w.count * step * 1000))
        throw EnergyResolutionError(
            "The Ni Ka line could not be measured: the fitted FWHM, " + Fixed(fwhmEv, 1) +
            " eV, is wider than the fit window from 7.08 to 7.88 keV. The spectrum shows no Ni "
            "Ka peak there.");
}

void WriteCurve(const FitWindow& w, int32_t regionStart, double scale, const GaussianFit& g,
                Array1D<double>& curve) {
    for (int32_t k = 0; k < w.count; ++k) {
        // k indexes the window and j the fitted region, so j - mu equals k - (regionStart + mu).
        // The exponent is -(j - mu)² / (2 sigma²).
        const double j = k - regionStart;
        curve[w.start + k] =
            scale * std::exp((0 - (j - g.mu) * (j - g.mu)) / ((g.sigma + g.sigma) * g.sigma));
    }
}

}  // namespace

EnergyResolution ComputeEnergyResolution(double step, const EnergyCountTable& table,
                                         Array1D<double>& curve) {
    const FitWindow w = FindFitWindow(table);
    if (w.count == 0)
        throw EnergyResolutionError(
            "The Ni Ka line could not be measured: the spectrum has no channel above 7.08 keV "
            "up to 7.88 keV. Check its energy calibration (keV).");
    Array1D<double> counts(w.count);
    for (int32_t k = 0; k < w.count; ++k)
        counts[k] = table(w.start + k, 1);
    const double max = Maximum(counts);
    // The negated test also rejects NaN. Dividing by a zero maximum in Normalise would otherwise
    // give infinities.
    if (!(max > 0.0))
        throw EnergyResolutionError(
            "The Ni Ka line could not be measured: the spectrum has no counts above 7.08 keV up "
            "to 7.88 keV.");
    Array1D<double> region;
    // The code treats s as the offset of the region's first value within counts, as the peak
    // position below shows.
    const int32_t s = SelectPeakWindow(counts, region);
    // Dividing by the whole window's maximum rather than the region's keeps heights comparable;
    // the height is multiplied back by max for the report and for the curve.
    Normalise(region, max);
    const GaussianFit g = FitNiKa(region);

    const double fwhm = 2 * g.sigma * std::sqrt(2 * std::log(2.0));
    const double fwtm = 2 * g.sigma * std::sqrt(2 * std::log(10.0));
    EnergyResolution r;
    r.windowStart = w.start;
    r.windowCount = w.count;
    r.peakHeight = g.height * max;
    // The energy of the region's first row plus mu channels of step keV each. For example, 7.40
    // keV + 3.5 × 0.02 keV gives 7.47 keV.
    r.peakPosition = table(w.start + s, 0) + g.mu * step;
    r.sigma = g.sigma * 1000 * step;
    r.fwhmNiKa = fwhm * (1000 * step);
    r.fwtmNiKa = (1000 * step) * fwtm;
    r.fwhmMnKa = kMnKaToNiKa * step * fwhm;
    // The area of a Gaussian is height × sigma × sqrt(2 pi), with sigma in channels. A height of
    // 1000 and a sigma of 5 give about 12533 counts.
    const double peakCounts = r.peakHeight * g.sigma * std::sqrt(2 * kPi);
    r.fwhmNiKaError = kWidthErrorFactor * r.fwhmNiKa / std::sqrt(2 * peakCounts);
    r.fwhmMnKaError = kWidthErrorFactor * r.fwhmMnKa / std::sqrt(2 * peakCounts);
    // The check follows the figures because its messages quote the energy and width. When it
    // throws, curve is left untouched.
    CheckFitInsideWindow(w, s, g, r.peakPosition, r.fwhmNiKa, step);

    // The curve is reallocated and zeroed only when its length differs. Otherwise rows outside the
    // window keep their earlier values.
    if (curve.count() != table.nrows())
        curve = Array1D<double>(table.nrows(), 0.0);
    WriteCurve(w, s, g.height * max, g, curve);
    return r;
}

std::string WriteEnergyResolutionBlock(const EnergyResolution& r) {
    // The labels and their spacing are fixed text; only the six figures vary, at one or three
    // decimals.
    return "\n********* Results of energy-resolution *********\n"
           "\t\tFit results\n\t\tPeak height:    " +
           Fixed(r.peakHeight, 1) + " (count)\n\t\tPeak position:  " + Fixed(r.peakPosition, 3) +
           " (keV)\n\t\tstd deviation : " + Fixed(r.sigma, 1) +
           " (eV)\n\n\t\tFWHM at NiKa:   " + Fixed(r.fwhmNiKa, 1) +
           " (eV)\n\t\tFWTM at NiKa:   " + Fixed(r.fwtmNiKa, 1) +
           " (eV)\n\n\t\tFWHM at MnKa:  " + Fixed(r.fwhmMnKa, 1) + " (eV)" + kBlockEnd;
}

}  // namespace xray
