/*
 * Generates synthetic NiOx EDS spectra whose expected counts are known exactly.
 * SimulateNiOxSpectrum checks the parameters and sets the real time from the dead time. It builds
 * seven lines, with counts from the solid-angle formula and ratios, widths from the width law, and
 * optional Ka doublets. Lines and background are integrated over each channel's true-energy bounds
 * under the calibration error. One Poisson count per channel is then drawn from a CountGenerator
 * seeded by the parameters. DescribeTruth prints parameters and lines in the classic locale.
 */
#include "sim/NiOxSimulation.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "sim/CountGenerator.h"

namespace xray {

namespace {

// The reference point of the width law, where the FWHM equals the given resolution.
constexpr double kMnKa = 5.8982451;   // keV
// LineWidth multiplies by 1000 because energies are held in keV.
constexpr double kWidthSlope = 2.49;  // eV^2 per eV of line energy
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kNickelKbOfKa = 0.136;
constexpr double kMolybdenumKbOfKa = 0.168;
// Transmission is exp(-0.35) = 0.70 at 1 keV and exp(-2.8) = 0.06 at 0.5 keV, which rolls off the
// low-energy background.
constexpr double kAbsorption = 0.35;  // keV^3: transmission exp(-kAbsorption / E^3)
// 1 << 20 = 1048576, the limit quoted in CheckParameters's message.
constexpr int32_t kMaxSimulatedChannels = 1 << 20;
// The energy at which the added straight background takes its level.
constexpr double kAddedBackgroundCentre = 7.478;  // keV
constexpr double kMaxGainErrorPercent = 10.0;

// Attenuation per metre of layer, as the contamination evaluation assumes.
constexpr double kIceO = 108881.829;
// Multiplied by the thickness in nm and 1e-9: 10 nm of carbon gives O Ka a transmission of
// exp(-0.0265) = 0.974.
constexpr double kCarbonO = 2648053.229;
constexpr double kIceL = 623378.434;
constexpr double kCarbonL = 754360.119;
constexpr double kMetresPerNanometre = 1e-9;

struct LineEnergy {
    const char* name;
    double energy;  // keV
};
// Order matters: LineCounts returns counts in this order, kDoublets refers to entries 2 (Ni Ka)
// and 5 (Mo Ka), and DescribeTruth reads entry 2 as Ni Ka.
constexpr LineEnergy kLines[] = {{"O Ka", 0.5249},  {"Ni La", 0.8511}, {"Ni Ka", 7.4781},
                                 {"Ni Kb", 8.2647}, {"Mo La", 2.2932}, {"Mo Ka", 17.4793},
                                 {"Mo Kb", 19.6072}};

// The Ka lines that become doublets, by their index in kLines.
struct Doublet {
    size_t line;
    double ka1;       // keV
    double ka2;       // keV
    double ka2OfKa1;  // counts
};
// A Ka2 share of 0.51 leaves Ka1 with 1 / 1.51 = 66.2 % of the line.
constexpr Doublet kDoublets[] = {{2, 7.47815, 7.46089, 0.51}, {5, 17.47934, 17.3743, 0.52}};

// The true energy of a nominal one: nominal = zero + gain x true.
struct Calibration {
    double zero;  // keV
    double gain;

    // zeroOffset is converted from eV to keV; a gain error of 1 % gives a gain of 1.01.
    explicit Calibration(const NiOxSimulationParameters& p)
        : zero(p.zeroOffset / 1000.0), gain(1.0 + p.gainErrorPercent / 100.0) {}
    // With a 20 eV offset and 1 % gain, nominal 7.5 keV comes from true (7.5 - 0.02) / 1.01 =
    // 7.406 keV.
    double TrueEnergy(double nominal) const { return (nominal - zero) / gain; }
};

// Only exact matches give a factor; 200 kV gives 4.0. Any other voltage, 199.9 included, returns
// 0, which CheckParameters rejects before NickelKaCounts divides by it.
double VoltageFactorOf(double kv) {
    constexpr double kVolts[] = {80, 100, 120, 200, 300, 400};
    constexpr double kFactors[] = {2.6, 2.9, 3.2, 4.0, 4.8, 5.3};
    for (int i = 0; i < 6; ++i)
        if (kv == kVolts[i])
            return kFactors[i];
    return 0.0;
}

// Adds the tangents of the two tilts in quadrature and returns one angle in radians; x 30 and y 0
// degrees give 30 degrees.
double CombinedTilt(double xTilt, double yTilt) {
    const double tx = std::tan(xTilt / kDegreesPerRadian);
    const double ty = std::tan(yTilt / kDegreesPerRadian);
    return std::atan(std::sqrt(tx * tx + ty * ty));
}

void Require(bool condition, const char* message) {
    if (!condition)
        throw std::invalid_argument(message);
}

// Expected counts of each line, in the order of kLines.
std::vector<double> LineCounts(const NiOxSimulationParameters& p) {
    // With the defaults, Mo Ka is 150000 / 50 = 3000 counts.
    const double niKa = NickelKaCounts(p);
    const double moKa = niKa / p.inverseHoleCount;
    // O Ka and Ni La are fixed fractions of Ni Ka times the layer transmission; without layers
    // both transmissions are 1.
    return {niKa * p.oxygenFraction * OxygenTransmission(p.iceThickness, p.carbonThickness),
            niKa * p.nickelLFraction * NickelLTransmission(p.iceThickness, p.carbonThickness),
            niKa,
            niKa * kNickelKbOfKa,
            moKa / p.moKL,
            moKa,
            moKa * kMolybdenumKbOfKa};
}

// Fraction of a Gaussian of `fwhm` eV centred on `energy` inside [lower, upper] keV.
double GaussianBetween(double energy, double fwhm, double lower, double upper) {
    // Sigma in keV is the FWHM / 1000 / 2.3548, so 144.3 eV becomes 0.0613 keV.
    const double sigma = fwhm / 1000.0 / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    const double scale = 1.0 / (sigma * std::sqrt(2.0));
    // A difference of two normal CDFs, so the fractions over adjacent channels add up to the whole
    // line with no gaps.
    return 0.5 * (std::erf((upper - energy) * scale) - std::erf((lower - energy) * scale));
}

// Fraction of a line (both lines of a doublet) inside [lower, upper] keV.
double FractionBetween(const SimulatedLine& line, double lower, double upper) {
    const double ka1 = GaussianBetween(line.energy, line.fwhm, lower, upper);
    // A zero Ka2 share marks a single line.
    if (line.ka2OfKa1 == 0.0)
        return ka1;
    const double ka2 = GaussianBetween(line.ka2Energy, line.fwhm, lower, upper);
    // Weighted so the line's total is unchanged: Ka1 gets 1/(1+r) of the counts and Ka2 gets
    // r/(1+r).
    return (ka1 + line.ka2OfKa1 * ka2) / (1.0 + line.ka2OfKa1);
}

// Channel i spans the nominal energies from (i - 1/2) w to (i + 1/2) w; its counts are those
// of the true energies mapped there, the background's scaled by the channel's true width.
std::vector<double> ExpectedCounts(const NiOxSimulationParameters& p,
                                   const std::vector<SimulatedLine>& lines) {
    const Calibration c(p);
    std::vector<double> expected(static_cast<size_t>(p.channels));
    // The channel centre i x 10 eV is nominal. Its bounds are mapped back to true energies, so a
    // gain above 1 narrows the true range each channel covers.
    for (size_t i = 0; i < expected.size(); ++i) {
        const double energy = kSimulatedChannelWidth * static_cast<double>(i);
        const double lower = c.TrueEnergy(energy - 0.5 * kSimulatedChannelWidth);
        const double upper = c.TrueEnergy(energy + 0.5 * kSimulatedChannelWidth);
        // A channel spanning 10/gain eV of true energy gets the 10 eV background count divided by
        // the gain.
        double sum = BackgroundCounts(p, c.TrueEnergy(energy)) / c.gain;
        for (const SimulatedLine& line : lines)
            sum += line.counts * FractionBetween(line, lower, upper);
        expected[i] = sum;
    }
    return expected;
}

std::vector<SimulatedLine> Lines(const NiOxSimulationParameters& p) {
    const std::vector<double> counts = LineCounts(p);
    std::vector<SimulatedLine> lines;
    for (size_t i = 0; i < counts.size(); ++i)
        lines.push_back({kLines[i].name, kLines[i].energy, counts[i],
                         LineWidth(p.resolutionMnKa, kLines[i].energy)});
    // Without the option the Ka lines stay single at the kLines energies.
    if (!p.kaDoublets)
        return lines;
    for (const Doublet& d : kDoublets) {
        // Only energy, width and the Ka2 fields change. The counts stay on the whole doublet, and
        // both components take the width at Ka1.
        SimulatedLine& line = lines[d.line];
        line.energy = d.ka1;
        line.fwhm = LineWidth(p.resolutionMnKa, d.ka1);
        line.ka2Energy = d.ka2;
        line.ka2OfKa1 = d.ka2OfKa1;
    }
    return lines;
}

double AddedBackground(const NiOxSimulationParameters& p, double energy) {
    // A level of 10 with slope -2 per keV reaches 0 at 12.478 keV and stays 0 above it.
    return std::max(
        0.0, p.linearBackground + p.linearBackgroundSlope * (energy - kAddedBackgroundCentre));
}

// The options that are on, one line each; nothing when all are off.
void DescribeOptions(const NiOxSimulationParameters& p, std::ostream& out) {
    if (p.kaDoublets)
        out << "  Ka doublets:          Ni Ka and Mo Ka as Ka1 and Ka2\n";
    if (p.linearBackground != 0.0 || p.linearBackgroundSlope != 0.0)
        out << "  added background:     " << p.linearBackground << " per channel at "
            << kAddedBackgroundCentre << " keV, " << p.linearBackgroundSlope << " per keV\n";
    if (p.zeroOffset != 0.0 || p.gainErrorPercent != 0.0)
        out << "  calibration error:    zero offset " << p.zeroOffset << " eV, gain error "
            << p.gainErrorPercent << " % (the file's calibration is nominal)\n";
    if (p.deadTimePercent > 0.0)
        out << "  dead time:            " << p.deadTimePercent << " %\n";
}

}  // namespace

// With 130 eV, Ni Ka at 7.4781 keV gives sqrt(16900 + 2490 x 1.5799) = 144.3 eV. Below Mn Ka the
// term under the root shrinks.
double LineWidth(double resolutionMnKa, double energy) {
    return std::sqrt(resolutionMnKa * resolutionMnKa + kWidthSlope * 1000.0 * (energy - kMnKa));
}

double NickelKaCounts(const NiOxSimulationParameters& p) {
    // Defaults give 0.12 x 50 x 100 x 1000 / (4.0 x cos 0) = 150000 Ni Ka counts.
    return p.solidAngle * p.filmThickness * p.liveTime * (p.probeCurrent * 1000.0) /
           (VoltageFactorOf(p.beamVoltage) * std::cos(CombinedTilt(p.xTilt, p.yTilt)));
}

double OxygenTransmission(double iceNm, double carbonNm) {
    return std::exp(-(kIceO * iceNm + kCarbonO * carbonNm) * kMetresPerNanometre);
}

double NickelLTransmission(double iceNm, double carbonNm) {
    return std::exp(-(kIceL * iceNm + kCarbonL * carbonNm) * kMetresPerNanometre);
}

double BackgroundCounts(const NiOxSimulationParameters& p, double energy) {
    // Written as !(energy > 0) so that NaN also returns 0. Energy in keV is compared with the
    // voltage in kV, so nothing is produced at or above the beam energy, the added background
    // included.
    if (!(energy > 0.0) || energy >= p.beamVoltage)
        return 0.0;
    const double detector = std::exp(-kAbsorption / (energy * energy * energy));
    return p.background * p.probeCurrent * p.liveTime * (1.0 / energy) *
               (1.0 - energy / p.beamVoltage) * detector +
           AddedBackground(p, energy);
}

void CheckParameters(const NiOxSimulationParameters& p) {
    // Checks run in order and the first failure throws, so the message names only that parameter.
    Require(p.channels > 0 && p.channels <= kMaxSimulatedChannels,
            "The channel count must lie between 1 and 1048576.");
    Require(VoltageFactorOf(p.beamVoltage) > 0.0,
            "The beam voltage must be 80, 100, 120, 200, 300 or 400 kV.");
    Require(p.probeCurrent > 0.0, "The probe current must be positive.");
    Require(p.liveTime > 0.0, "The live time must be positive.");
    // With a dead time the given real time is replaced later, so it is not checked.
    Require(p.deadTimePercent > 0.0 || p.realTime >= p.liveTime,
            "The real time must not be shorter than the live time.");
    Require(p.deadTimePercent >= 0.0 && p.deadTimePercent < 100.0,
            "The dead time must lie from 0 up to 100 percent.");
    Require(std::fabs(p.xTilt) < 90.0 && std::fabs(p.yTilt) < 90.0,
            "The tilts must lie between -90 and 90 degrees.");
    Require(p.filmThickness > 0.0, "The film thickness must be positive.");
    // A FWHM above 1 eV at O Ka, the lowest line, means a Mn Ka resolution above about 115.7 eV.
    Require(LineWidth(p.resolutionMnKa, kLines[0].energy) > 1.0,
            "The Mn Ka resolution is too small for the width law at O Ka (above 116 eV).");
    Require(p.solidAngle > 0.0, "The solid angle must be positive.");
    Require(p.inverseHoleCount > 0.0, "The inverse hole count must be positive.");
    Require(p.moKL > 0.0, "The Mo K/L ratio must be positive.");
    Require(p.oxygenFraction >= 0.0 && p.nickelLFraction >= 0.0,
            "The O K and Ni L fractions must not be negative.");
    Require(p.iceThickness >= 0.0 && p.carbonThickness >= 0.0,
            "The ice and carbon thicknesses must not be negative.");
    Require(p.background >= 0.0, "The background must not be negative.");
    Require(std::isfinite(p.linearBackground) && std::isfinite(p.linearBackgroundSlope),
            "The added background's level and slope must be finite.");
    Require(std::isfinite(p.zeroOffset), "The zero offset must be finite.");
    // Keeps the gain strictly between 0.9 and 1.1, so TrueEnergy always divides by a positive
    // gain.
    Require(std::fabs(p.gainErrorPercent) < kMaxGainErrorPercent,
            "The gain error must lie between -10 and 10 percent.");
}

SimulatedNiOxSpectrum SimulateNiOxSpectrum(const NiOxSimulationParameters& p) {
    CheckParameters(p);
    SimulatedNiOxSpectrum s;
    s.parameters = p;
    // A 10 % dead time with 100 s of live time gives 111.1 s of real time. Lines and counts are
    // built from p, and the shown functions do not read the real time.
    if (p.deadTimePercent > 0.0)
        s.parameters.realTime = p.liveTime / (1.0 - p.deadTimePercent / 100.0);
    s.lines = Lines(p);
    s.expected = ExpectedCounts(p, s.lines);
    // One draw per channel, in channel order, from the given state, so equal parameters and state
    // give equal counts.
    CountGenerator generator(p.generatorState);
    s.counts.reserve(s.expected.size());
    for (double mean : s.expected)
        s.counts.push_back(static_cast<double>(generator.Poisson(mean)));
    return s;
}

std::string DescribeTruth(const SimulatedNiOxSpectrum& s) {
    const NiOxSimulationParameters& p = s.parameters;
    std::ostringstream out;
    out.exceptions(std::ios_base::badbit);  // a failed allocation must not cut the text short
    // The classic locale keeps the decimal point a dot whatever the global locale is.
    out.imbue(std::locale::classic());
    out << "Truth of the simulated NiOx spectrum (generator state " << p.generatorState << ")\n"
        << "  channels:             " << p.channels << " of 10 eV from 0 eV\n"
        << "  beam voltage:         " << p.beamVoltage << " kV\n"
        << "  probe current:        " << p.probeCurrent << " nA\n"
        << "  live time:            " << p.liveTime << " s (real time " << p.realTime << " s)\n"
        << "  stage tilts:          " << p.xTilt << ", " << p.yTilt << " degrees\n"
        << "  film thickness:       " << p.filmThickness << " nm\n"
        << "  solid angle:          " << p.solidAngle << " sr\n"
        << "  inverse hole count:   " << p.inverseHoleCount << "\n"
        << "  Mo K/L ratio:         " << p.moKL << "\n"
        << "  FWHM at Mn Ka:        " << p.resolutionMnKa << " eV\n"
        << "  FWHM at Ni Ka:        " << LineWidth(p.resolutionMnKa, kLines[2].energy) << " eV\n"
        << "  extra ice layer:      " << p.iceThickness << " nm\n"
        << "  extra carbon layer:   " << p.carbonThickness << " nm\n";
    DescribeOptions(p, out);
    out << "  line counts:\n";
    for (const SimulatedLine& line : s.lines) {
        out << "    " << line.name << " at " << line.energy << " keV: " << line.counts << " (FWHM "
            << line.fwhm << " eV)";
        // Only doublet lines add their Ka2 energy and share.
        if (line.ka2OfKa1 > 0.0)
            out << ", Ka2 at " << line.ka2Energy << " keV with " << line.ka2OfKa1 << " of Ka1";
        out << "\n";
    }
    return out.str();
}

}  // namespace xray
