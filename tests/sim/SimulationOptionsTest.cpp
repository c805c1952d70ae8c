// The simulator's options: Ka doublets, an added straight background, a calibration error and
// a dead time, each measured on the noise-free counts against what it promises.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "emsa/EMSAReader.h"
#include "sim/NiOxSimulation.h"
#include "sim/SimulatedEMSAFile.h"

namespace xray {

namespace {

using testing::HasSubstr;

NiOxSimulationParameters WithDoublets() {
    NiOxSimulationParameters p;
    p.channels = 2048;
    p.kaDoublets = true;
    return p;
}

// Net counts and their centroid and variance (keV, keV^2) over [lower, upper] keV of nominal
// energy: the expected counts less the spectrum's own background.
struct Moments {
    double counts = 0.0, centroid = 0.0, variance = 0.0;
};

Moments LineMoments(const SimulatedNiOxSpectrum& s, double lower, double upper) {
    const NiOxSimulationParameters& p = s.parameters;
    // A gain error in percent: 0.2 gives a factor of 1.002.
    const double gain = 1.0 + p.gainErrorPercent / 100.0;
    double n = 0.0, first = 0.0, second = 0.0;
    for (size_t i = 0; i < s.expected.size(); ++i) {
        // Energies are nominal, with channel 0 at zero, as the file's calibration states.
        const double e = kSimulatedChannelWidth * i;
        if (e < lower || e > upper)
            continue;
        // The background is looked up at the energy the calibration error maps e back to,
        // zeroOffset being in eV, and divided by the gain because a stretched axis spreads the
        // same counts over more channels.
        const double net =
            s.expected[i] - BackgroundCounts(p, (e - p.zeroOffset / 1000.0) / gain) / gain;
        n += net;
        first += net * e;
        second += net * e * e;
    }
    const double centroid = first / n;
    // The variance is the mean of e squared less the squared centroid.
    return {n, centroid, second / n - centroid * centroid};
}

TEST(SimulationOptionsTest, DoubletsSplitTheirLinesAndKeepTheirCounts) {
    const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(WithDoublets());
    const Moments ni = LineMoments(s, 7.0, 7.95);
    // Splitting must keep all counts of the line to within one part in a million.
    EXPECT_NEAR(ni.counts, s.lines[2].counts, 1e-6 * s.lines[2].counts);
    // The expected centroid is the mean of the two component energies weighted 1 and 0.51, about
    // 7.47232 keV, just under the stronger component.
    EXPECT_NEAR(ni.centroid, (7.47815 + 0.51 * 7.46089) / 1.51, 2e-7);
    const Moments mo = LineMoments(s, 16.8, 18.1);
    // The wider window for lines[5] gets a looser bound of 1e-5.
    EXPECT_NEAR(mo.counts, s.lines[5].counts, 1e-5 * s.lines[5].counts);
    EXPECT_NEAR(mo.centroid, (17.47934 + 0.52 * 17.3743) / 1.52, 1e-6);
    // The width is exactly the single line's width at the stronger component's energy, so
    // splitting adds no width to a component.
    EXPECT_EQ(s.lines[2].fwhm, LineWidth(130.0, 7.47815));
}

// A line's centroid moves to zeroOffset + (1 + gain) E and its width grows by 1 + gain, while
// the file keeps the nominal calibration.
TEST(SimulationOptionsTest, ACalibrationErrorMovesLinesToTheirNominalEnergies) {
    NiOxSimulationParameters p;
    p.channels = 2048;
    p.zeroOffset = 20.0;
    p.gainErrorPercent = 0.2;
    const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(p);
    const Moments kb = LineMoments(s, 7.9, 8.7);
    // Converts FWHM in eV to a Gaussian sigma in keV by dividing by 1000 and by 2 sqrt(2 ln 2),
    // about 2.3548.
    const double sigma = s.lines[3].fwhm / 1000 / (2 * std::sqrt(2 * std::log(2.0)));
    // 20 eV becomes 0.020 keV, and the energy is stretched by 1.002.
    EXPECT_NEAR(kb.centroid, 0.020 + 1.002 * s.lines[3].energy, 1e-7);
    // 1e-4 / 12 is the variance that a uniform 0.01 keV channel adds, removed before the width is
    // compared.
    EXPECT_NEAR(std::sqrt(kb.variance - 1e-4 / 12), 1.002 * sigma, 1e-4 * sigma);
    EXPECT_NEAR(kb.counts, s.lines[3].counts, 1e-6 * s.lines[3].counts);

    const EMSASpectrum read = ReadSpectrum({"sim.msa", WriteSimulatedEMSAText(s, "sim")});
    // The file still states offset 0 and 0.01 per channel, so a reader sees the lines displaced.
    EXPECT_EQ(read.offset, 0.0);
    EXPECT_DOUBLE_EQ(read.xperchan, 0.01);
}

TEST(SimulationOptionsTest, TheAddedBackgroundIsAStraightLineCutAtZero) {
    NiOxSimulationParameters p;
    p.channels = 2048;
    const SimulatedNiOxSpectrum plain = SimulateNiOxSpectrum(p);
    p.linearBackground = 30.0;
    p.linearBackgroundSlope = -10.0;
    const SimulatedNiOxSpectrum added = SimulateNiOxSpectrum(p);
    for (size_t i = 1; i < plain.expected.size(); ++i) {
        const double e = kSimulatedChannelWidth * i;
        // The added background is 30 at 7.478 keV and falls by 10 per keV, reaching 0 at 10.478
        // keV and staying there.
        ASSERT_NEAR(added.expected[i] - plain.expected[i], std::max(0.0, 30.0 - 10.0 * (e - 7.478)),
                    1e-9 * added.expected[i])
            << e;
    }
}

TEST(SimulationOptionsTest, TheDeadTimeSetsTheRealTimeTheFileCarries) {
    NiOxSimulationParameters p;
    p.liveTime = 100.0;
    p.realTime = 50.0;  // ignored when a dead time is given
    p.deadTimePercent = 20.0;
    const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(p);
    // Real time is live time / (1 - dead fraction), here 100 / 0.8 = 125.
    EXPECT_DOUBLE_EQ(s.parameters.realTime, 125.0);
    const EMSASpectrum read = ReadSpectrum({"sim.msa", WriteSimulatedEMSAText(s, "sim")});
    EXPECT_DOUBLE_EQ(read.realtime, 125.0);
    EXPECT_THAT(DescribeTruth(s), HasSubstr("dead time:            20 %"));
    // Default parameters carry no dead time, and the description then leaves that line out.
    EXPECT_THAT(DescribeTruth(SimulateNiOxSpectrum({})), testing::Not(HasSubstr("dead time")));
}

TEST(SimulationOptionsTest, OptionsOutsideTheModelAreRejectedByName) {
    // Returns the rejection's message, or "accepted" when the simulation runs.
    const auto message = [](NiOxSimulationParameters p) {
        try {
            SimulateNiOxSpectrum(p);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    NiOxSimulationParameters p;
    // At 100 % the real time would come out as 100 / 0 by the formula above.
    p.deadTimePercent = 100.0;
    EXPECT_THAT(message(p), HasSubstr("dead time"));
    // Resetting to defaults lets each case carry only the one bad option it names.
    p = {};
    p.gainErrorPercent = -10.0;
    EXPECT_THAT(message(p), HasSubstr("gain error"));
    p = {};
    p.zeroOffset = NAN;
    EXPECT_THAT(message(p), HasSubstr("zero offset"));
    p = {};
    p.linearBackgroundSlope = INFINITY;
    EXPECT_THAT(message(p), HasSubstr("added background"));
}

}  // namespace

}  // namespace xray
