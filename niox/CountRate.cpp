/*
 * Builds a CountRate from the spectrum's channel sum and the two times, discarding any unusable
 * time before deriving figures from it.
 */
#include "niox/CountRate.h"

#include <cmath>

#include "niox/NiOxEvaluation.h"

namespace xray {

namespace {

// A time is kept only if present, positive and finite, so zero, negative, NaN and infinite times
// all become absent.
std::optional<double> Usable(std::optional<double> time) {
    if (time && *time > 0.0 && std::isfinite(*time))
        return time;
    return std::nullopt;
}

double TotalCounts(const NiOxSpectrum& spectrum) {
    double sum = 0.0;
    for (int32_t i = 0; i < spectrum.count; ++i)
        sum += spectrum.counts[i];
    return sum;
}

}  // namespace

CountRate ComputeCountRate(const NiOxSpectrum& spectrum, std::optional<double> liveTime,
                           std::optional<double> realTime) {
    CountRate rate;
    rate.liveTime = Usable(liveTime);
    rate.realTime = Usable(realTime);
    // For example, a live time of 90 s and a real time of 100 s give 100 (1 - 0.9) = 10 %.
    if (rate.liveTime && rate.realTime && *rate.realTime >= *rate.liveTime)
        rate.deadTimePercent = 100 * (1 - *rate.liveTime / *rate.realTime);
    // The output rate needs only the live time, so it can exist without a dead time.
    if (rate.liveTime)
        rate.outputCountRate = TotalCounts(spectrum) / *rate.liveTime;
    return rate;
}

}  // namespace xray
