// NiOxLines: the X-ray lines of a NiOx spectrum that the detector resolution and the energy
// scale fit, with their reference energies and the regions they are fitted in.
//
// Each line is a MultipletFit multiplet (one Gaussian, or a Ka1/Ka2 doublet of one width) on a
// straight background, fitted over the channels whose energies lie in its region. The regions
// hold each line and at least three of its standard deviations on either side up to a Mn Ka
// FWHM of 180 eV, except O Ka (four at 130 eV, two at 180 eV), whose region stops short of
// C Ka (277 eV) below and Ni La (851.5 eV) above. The Ni Ka region ends five Ni Kb standard
// deviations below Ni Kb, and the Ni Kb region starts six Ni Ka standard deviations above Ni Ka.
// Lines the specimen does not have are not modelled: Fe Kb (7058 eV) and Co Kb (7649 eV) would
// fall into the Ni Ka region, Cu Ka (8048 eV, from Cu grids) into the Ni Kb region, and would
// shift those lines. The table is constant; nothing here throws except std::bad_alloc.
#ifndef XRAY_NIOX_NIOXLINES_H
#define XRAY_NIOX_NIOXLINES_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fit/MultipletFit.h"

namespace xray {

struct NiOxSpectrum;

struct NiOxLine {
    const char* name = "";             // "Ni Ka", as the reports write it
    MultipletLine components[2] = {};  // keV; the first is the line's reference energy
    int32_t componentCount = 0;        // 1 or 2
    double lower = 0.0;                // keV, the fit region, both limits included
    double upper = 0.0;                // keV

    std::vector<MultipletLine> Components() const {
        return std::vector<MultipletLine>(components, components + componentCount);
    }
    // In eV to the meV the table gives, so 7.47815 keV reads 7478.15 eV.
    double ReferenceEv() const { return std::round(1e6 * components[0].energy) / 1000; }
};

enum NiOxLineId : int32_t { kOxygenKa = 0, kNickelKa, kNickelKb, kMolybdenumKa, kNiOxLineCount };

// O Ka 524.9 eV; Ni Ka1 7478.15 and Ka2 7460.89 eV, Ka2/Ka1 0.51; Ni Kb 8264.66 eV; Mo Ka1
// 17479.34 and Ka2 17374.3 eV, Ka2/Ka1 0.52.
const NiOxLine& NiOxLineOf(NiOxLineId id);

// "7.10 to 7.85 keV": the line's fit region, as messages name it.
std::string RegionText(const NiOxLine& line);

// The first channel whose energy lies in [lower, upper] keV and the number of such channels
// (0 when none does, or the spectrum's step is not positive). Energies within 1e-9 channels
// of a limit count as on it, so that limits on channel energies hold whatever the rounding.
struct ChannelRange {
    int32_t first = 0;
    int32_t count = 0;
};
ChannelRange ChannelsBetween(const NiOxSpectrum& spectrum, double lower, double upper);

// The channels of `range` as a fit region (borrowing the spectrum's counts).
SpectrumRegion RegionOf(const NiOxSpectrum& spectrum, const ChannelRange& range);

}  // namespace xray

#endif  // XRAY_NIOX_NIOXLINES_H
