#include "niox/CountingUncertainty.h"

#include <cmath>

namespace xray {

double BackgroundVariance(const WindowTable& windows, int32_t row) {
    const double background = windows(row, kBackground);
    const bool twoSides = row == kNickelK || row == kMolybdenumL || row == kMolybdenumK;
    return twoSides ? background / 2 : background;
}

double NetVariance(const WindowTable& windows, int32_t row) {
    const double gross = windows(row, kNet) + windows(row, kBackground);
    return gross + BackgroundVariance(windows, row);
}

double NetRatioUncertainty(const WindowTable& windows, int32_t numerator, int32_t denominator) {
    const double a = windows(numerator, kNet), b = windows(denominator, kNet);
    const double relative =
        NetVariance(windows, numerator) / (a * a) + NetVariance(windows, denominator) / (b * b);
    return std::fabs(a / b) * std::sqrt(relative);
}

// T = N / B = P / B - 1 with P the peak window's sum and B the background estimate,
// independent: var T = P / B^2 + P^2 var B / B^4.
double PeakToBackgroundUncertainty(const WindowTable& windows, int32_t row) {
    const double b = windows(row, kBackground);
    const double p = windows(row, kNet) + b;
    return std::sqrt(p / (b * b) + p * p * BackgroundVariance(windows, row) / (b * b * b * b));
}

}  // namespace xray
