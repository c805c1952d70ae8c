// CountRate: the acquisition's times and rates, from the live and real times the spectrum's
// file gives and the counts of all its channels.
//
// Every figure is optional: a time that is absent, not finite or not positive is absent, and so
// is every figure made from it. The dead time needs both times, and is absent too when the real
// time is shorter than the live time (a header that cannot be right). Nothing here throws.
#ifndef XRAY_NIOX_COUNTRATE_H
#define XRAY_NIOX_COUNTRATE_H

#include <optional>

namespace xray {

struct NiOxSpectrum;

struct CountRate {
    std::optional<double> liveTime;         // s
    std::optional<double> realTime;         // s
    std::optional<double> deadTimePercent;  // 100 (1 - live time / real time)
    std::optional<double> outputCountRate;  // counts of all channels per second of live time
};

// REQUIRES: spectrum.counts points to spectrum.count values.
CountRate ComputeCountRate(const NiOxSpectrum& spectrum, std::optional<double> liveTime,
                           std::optional<double> realTime);

}  // namespace xray

#endif  // XRAY_NIOX_COUNTRATE_H
