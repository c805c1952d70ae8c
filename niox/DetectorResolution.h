// DetectorResolution: the detector's energy resolution measured on the Ni Ka doublet of a NiOx
// spectrum, with its error, beside the energy-resolution evaluation (EnergyResolution.h) whose
// single-Gaussian fit without background reads a few eV wide and stays as it is.
//
// The channels from 7.10 to 7.85 keV (NiOxLines.h) are fitted by FitMultiplet with the Ni Ka1
// (7478.15 eV) and Ka2 (7460.89 eV) lines, Ka2/Ka1 0.51, of one common width and one common
// shift on a straight background: a Poisson maximum-likelihood fit, the Gaussians corrected for
// the channel width. The FWHM at Ni Ka1 is converted to Mn Ka by the conventional width law
// FWHM(E)^2 = FWHM(Mn Ka)^2 + 2.5 eV (E - 5898.75 eV). Errors are 1 sigma, from the fit's
// covariance, scaled up by sqrt(chi^2 / dof) where that exceeds 1.
//
// Throws DetectorResolutionError, its message starting "The detector resolution could not be
// measured", when the spectrum has no channel or no counts in the region, when the fit fails
// (no line, no convergence, no finite positive width), when the doublet has fewer than
// kMinimumNiKaCounts counts, is centred outside the region or is wider than it, or when its
// width is narrower than the width law allows at Ni Ka.
#ifndef XRAY_NIOX_DETECTORRESOLUTION_H
#define XRAY_NIOX_DETECTORRESOLUTION_H

#include <cstdint>
#include <stdexcept>

#include "fit/MultipletFit.h"

namespace xray {

struct NiOxSpectrum;

class DetectorResolutionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Below about a hundred counts the width is uncertain by more than 7 % and the moments the fit
// starts from are unreliable.
constexpr double kMinimumNiKaCounts = 100.0;

struct DetectorResolution {
    double fwhmMnKa = 0.0;        // eV, by the width law
    double fwhmMnKaError = 0.0;   // eV, 1 sigma
    double fwhmNiKa = 0.0;        // eV, at Ni Ka1
    double fwhmNiKaError = 0.0;   // eV, 1 sigma
    double peakShift = 0.0;       // eV, the doublet's energies through the file's calibration
                                  // less their reference energies
    double peakShiftError = 0.0;  // eV, 1 sigma
    double netCounts = 0.0;       // counts of both lines
    double netCountsError = 0.0;  // 1 sigma
    double chi2PerDof = 0.0;      // Pearson's chi-square per degree of freedom
    int32_t firstChannel = 0;     // the fit region
    int32_t channelCount = 0;
    MultipletFit fit;  // the doublet's fit itself, to draw it with MultipletModel
};

// The FWHM at Mn Ka (eV) of a detector whose FWHM at `energyEv` is `fwhmEv`, by the width law;
// NaN when the law gives no real width.
double FwhmAtMnKa(double fwhmEv, double energyEv);

// REQUIRES: spectrum.counts points to spectrum.count values.
DetectorResolution ComputeDetectorResolution(const NiOxSpectrum& spectrum);

}  // namespace xray

#endif  // XRAY_NIOX_DETECTORRESOLUTION_H
