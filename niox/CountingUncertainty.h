// CountingUncertainty: the 1-sigma uncertainty of a NiOx figure from the Poisson statistics of
// every count it rests on, the backgrounds included. The module's reports give the errors of
// PerturbationError.h, which raise the net counts alone; under a strong background (Mo L sits
// on the bremsstrahlung) those are smaller than the scatter of repeated measurements. The QC
// history sets its limits with these instead, so that counting statistics, not luck, bound
// how tight a limit can be.
//
// A net count is its peak window's sum less the background estimate; the background of the
// K lines is the mean of two side windows of the peak's width, that of O K and Ni L one such
// window. Nothing here throws.
#ifndef XRAY_NIOX_COUNTINGUNCERTAINTY_H
#define XRAY_NIOX_COUNTINGUNCERTAINTY_H

#include "niox/NiOxWindows.h"

namespace xray {

// The variance of the background estimate of a window row: half the background for the mean
// of two side windows (Ni K, Mo L, Mo K), the background itself for one (O K, Ni L).
double BackgroundVariance(const WindowTable& windows, int32_t row);

// The variance of a row's net count: the gross counts plus the background's variance.
double NetVariance(const WindowTable& windows, int32_t row);

// The uncertainty of the ratio of two rows' net counts, which rest on separate windows.
double NetRatioUncertainty(const WindowTable& windows, int32_t numerator, int32_t denominator);

// The uncertainty of a row's net count over its own background (the total P/B).
double PeakToBackgroundUncertainty(const WindowTable& windows, int32_t row);

}  // namespace xray

#endif  // XRAY_NIOX_COUNTINGUNCERTAINTY_H
