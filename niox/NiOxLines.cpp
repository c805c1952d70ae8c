/*
 * Holds the constant table of fitted lines and turns energy regions into channel ranges and fit
 * regions over a spectrum's counts. ChannelsBetween maps a region's keV limits onto channels
 * inside the spectrum, and RegionOf wraps those channels for FitMultiplet without copying the
 * counts.
 */
#include "niox/NiOxLines.h"

#include <algorithm>
#include <cmath>

#include "niox/NiOxEvaluation.h"
#include "niox/ReportFormat.h"

namespace xray {

namespace {

constexpr double kLimitTolerance = 1e-9;  // channels

// Entries must follow NiOxLineId order, since NiOxLineOf indexes this array by id without checks.
constexpr NiOxLine kNiOxLines[kNiOxLineCount] = {
    {"O Ka", {{0.5249, 1.0}}, 1, 0.40, 0.66},
    {"Ni Ka", {{7.47815, 1.0}, {7.46089, 0.51}}, 2, 7.10, 7.85},
    {"Ni Kb", {{8.26466, 1.0}}, 1, 7.98, 8.56},
    {"Mo Ka", {{17.47934, 1.0}, {17.3743, 0.52}}, 2, 16.95, 17.90},
};

}  // namespace

const NiOxLine& NiOxLineOf(NiOxLineId id) {
    return kNiOxLines[id];
}

std::string RegionText(const NiOxLine& line) {
    return Fixed(line.lower, 2) + " to " + Fixed(line.upper, 2) + " keV";
}

ChannelRange ChannelsBetween(const NiOxSpectrum& spectrum, double lower, double upper) {
    ChannelRange range;
    if (!(spectrum.step > 0.0) || spectrum.count <= 0)
        return range;
    // With offset 0 and step 0.01 keV, a lower limit of 7.10 that divides to 710.0000000000001
    // would ceil to 711; subtracting the tolerance keeps channel 710.
    const double from = std::ceil((lower - spectrum.offset) / spectrum.step - kLimitTolerance);
    const double to = std::floor((upper - spectrum.offset) / spectrum.step + kLimitTolerance);
    // Clipping to channels 0 to count-1 leaves first > last when the region lies wholly outside
    // the spectrum, giving the empty range.
    const double first = std::max(from, 0.0);
    const double last = std::min(to, spectrum.count - 1.0);
    if (!(first <= last))
        return range;
    range.first = static_cast<int32_t>(first);
    range.count = static_cast<int32_t>(last - first) + 1;
    return range;
}

SpectrumRegion RegionOf(const NiOxSpectrum& spectrum, const ChannelRange& range) {
    SpectrumRegion region;
    // The region points into the spectrum's counts, so it is usable only while those counts live.
    region.counts = spectrum.counts + range.first;
    region.count = range.count;
    region.firstEnergy = spectrum.offset + spectrum.step * range.first;
    region.step = spectrum.step;
    return region;
}

}  // namespace xray
