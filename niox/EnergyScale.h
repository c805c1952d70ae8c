// EnergyScale: the energy calibration of a NiOx spectrum checked against the lines it shows.
//
// Each of O Ka, Ni Ka, Ni Kb and Mo Ka (NiOxLines.h: energies, doublets, regions and the
// neighbouring lines left out of the model) is fitted on its own by FitMultiplet, with a
// straight background and a free width. The width is free rather than taken from the Ni Ka
// fit through the width law because real detectors follow that law only roughly (O Ka is
// broadened by incomplete charge collection), a wrong width biases a centroid on a sloping
// background, and a symmetric line's centroid hardly correlates with its width, so leaving it
// free costs almost no precision. A line is used when its fit succeeds, it is centred inside
// its region and narrower than it, and it has at least kMinimumLineCounts counts and at least
// kMinimumLineSignificance times their standard error; its measured energy is the reference
// (Ka1) energy plus the fitted shift, through the file's calibration. The background under O Ka
// falls steeply toward low energies (the detector's window absorbs); a straight line leaves O
// Ka about 0.1 eV high on simulated spectra, which the chi-square scaling of its error covers.
//
// The measured energies are then fitted, weighted by their errors, with
//   measured = zeroOffset + (1 + gainDeviation) x reference
// so a file whose OFFSET is 20 eV above the true calibration gives zeroOffset +20 eV, and one
// whose XPERCHAN is 0.2 % too large a gain deviation of +0.2 %. Errors are 1 sigma from the
// covariance, scaled up by sqrt(chi^2 / dof) where there are three or more lines and that
// exceeds 1.
//
// Throws EnergyScaleError, naming each line left out and why, when fewer than two lines can
// be used. Only std::bad_alloc escapes otherwise.
#ifndef XRAY_NIOX_ENERGYSCALE_H
#define XRAY_NIOX_ENERGYSCALE_H

#include <stdexcept>
#include <string>
#include <vector>

namespace xray {

struct DetectorResolution;
struct NiOxSpectrum;

class EnergyScaleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// At 200 counts a centroid is known to a fourteenth of the line's standard deviation (4 eV at
// Ni Ka); ten standard errors keep a line that is mostly background out.
constexpr double kMinimumLineCounts = 200.0;
constexpr double kMinimumLineSignificance = 10.0;

struct EnergyScaleLine {
    std::string name;          // "O Ka", "Ni Ka", "Ni Kb", "Mo Ka"
    double referenceEv = 0.0;  // the line's (Ka1) reference energy
    double measuredEv = 0.0;   // its energy through the file's calibration
    double errorEv = 0.0;      // 1 sigma
    double netCounts = 0.0;    // counts of the line (both lines of a doublet)
};

struct EnergyScale {
    double zeroOffset = 0.0;                 // eV
    double zeroOffsetError = 0.0;            // eV, 1 sigma
    double gainDeviationPercent = 0.0;       // %
    double gainDeviationPercentError = 0.0;  // percentage points, 1 sigma
    double chi2PerDof = 0.0;                 // of the straight line; 0 with two lines
    std::vector<EnergyScaleLine> lines;      // the lines used, in order of energy
    std::vector<std::string> leftOut;        // one sentence per line left out, saying why
};

// `nickelKa`, when given, is the detector resolution of the same spectrum, whose Ni Ka fit is
// then taken for the Ni Ka line instead of fitting the line again (the same fit, so the same
// numbers, in two thirds of the time). REQUIRES: spectrum.counts points to spectrum.count values.
EnergyScale ComputeEnergyScale(const NiOxSpectrum& spectrum,
                               const DetectorResolution* nickelKa = nullptr);

}  // namespace xray

#endif  // XRAY_NIOX_ENERGYSCALE_H
