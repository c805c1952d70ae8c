// MultipletFit: the Poisson maximum-likelihood fit of one X-ray line, or of a group of lines
// whose energies and intensities are fixed relative to each other (a Ka1/Ka2 doublet), on a
// straight background. Energies are in keV; the fit keeps no state.
//
// Model of the channel centred on x with width h (both keV):
//   m(x) = b0 + b1 (x - e1) + A h sum_k f_k N(x; e_k + shift, sigma^2 + h^2 / 12)
// e_k being the lines' reference energies (e1 the first), f_k their intensities scaled to sum
// to 1 and N the normal density. The five free parameters are the background b0 (counts per
// channel at e1) and slope b1, the counts A of all lines together, one common shift and one
// common standard deviation sigma. The background is kept from going negative: the fit works
// with its values at the region's first and last channels, which a step may lower by at most
// nine tenths, so that a region with empty ends converges to the most likely non-negative
// background.
//
// Channel width: the counts are a line integrated over its channel. A Gaussian integrated over
// channels of width h is, up to terms of order exp(-2 pi^2 sigma^2 / h^2) and a fourth
// cumulant of -h^4 / 120 (1e-4 of the variance squared at sigma = 3 channels), the Gaussian of
// variance sigma^2 + h^2 / 12 sampled at the channel centres (Sheppard's correction). The model
// samples that, one exponential per line and channel instead of two error functions, and sigma is
// the line's own width with the channel's share taken off.
//
// Weighting: the fit maximises the Poisson likelihood of the counts, i.e. minimises the
// deviance 2 sum (m - n + n ln(n / m)), whose normal equations are those of least squares
// weighted by 1 / m, the variance the model predicts, recomputed at every step. Its estimate
// stays unbiased down to a few counts per channel, whereas weighting by the observed counts
// (Neyman's chi-square) pulls the model below the data by about a count per channel and minimising
// Pearson's chi-square pushes it above. The steps are damped Newton steps (Levenberg-Marquardt,
// accepted when they lower the deviance) whose matrix is the Gauss-Newton part of the deviance's
// Hessian, J' (n / m^2) J: it equals the Fisher matrix J' J / m where the model fits, and where it
// does not (a straight background under O Ka's curved one) it follows the deviance's curvature,
// where Fisher scoring crawls along the valley. Channels without counts weigh 1 / m, and a model
// below 0.001 counts as 0.001, so that an empty tail cannot make the matrix singular; the
// gradient is exact, so the estimate is unaffected.
//
// Errors (1 sigma) are the square roots of the diagonal of the inverse of the normal matrix
// J' J / m at the estimate (the inverse Fisher information), multiplied by sqrt(chi^2 / dof) where
// that exceeds 1 (chi^2 being Pearson's).
//
// FitMultiplet throws MultipletFitError when the region has fewer than eight channels or counts
// that are negative or not finite, when nothing stands above the straight line through its ends (no
// line), when the counts do not determine the parameters (a singular matrix), when the fit does not
// converge in 100 trial steps, or when the width comes out not finite and positive.
#ifndef XRAY_FIT_MULTIPLETFIT_H
#define XRAY_FIT_MULTIPLETFIT_H

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace xray {

class MultipletFitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One line of a multiplet: its reference energy and its intensity relative to the others.
struct MultipletLine {
    double energy = 0.0;     // keV
    double intensity = 1.0;  // any positive scale; only the ratios count
};

// `count` channels (borrowed for the call) centred on firstEnergy + step * i keV.
struct SpectrumRegion {
    const double* counts = nullptr;
    int32_t count = 0;
    double firstEnergy = 0.0;  // keV
    double step = 0.0;         // keV per channel
};

struct MultipletFit {
    double background = 0.0;       // counts per channel at the first line's reference energy
    double backgroundSlope = 0.0;  // counts per channel per keV
    double area = 0.0;             // counts of all lines together
    double shift = 0.0;            // keV, added to every reference energy
    double sigma = 0.0;            // keV, each line's standard deviation
    double areaError = 0.0;        // 1 sigma, counts
    double shiftError = 0.0;       // 1 sigma, keV
    double sigmaError = 0.0;       // 1 sigma, keV
    double chiSquare = 0.0;        // Pearson's: sum of (counts - model)^2 / model
    int32_t degreesOfFreedom = 0;  // channels less five
    int32_t iterations = 0;        // trial steps taken, rejected ones included

    double ChiSquarePerDof() const { return chiSquare / degreesOfFreedom; }
};

// REQUIRES: lines is not empty, every intensity > 0, region.step > 0.
MultipletFit FitMultiplet(const SpectrumRegion& region, const std::vector<MultipletLine>& lines);

// The model's expected counts in the channel of width `step` centred on `energy` (keV), for
// the five parameters of `fit`; what FitMultiplet fits, for drawing the fit and for tests.
double MultipletModel(const MultipletFit& fit, const std::vector<MultipletLine>& lines,
                      double energy, double step);

}  // namespace xray

#endif  // XRAY_FIT_MULTIPLETFIT_H
