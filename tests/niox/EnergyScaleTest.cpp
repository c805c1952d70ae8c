// The energy scale on simulated spectra whose lines sit off the file's calibration by a known
// zero offset and gain error, or whose file calibration is off the true one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "niox/DetectorResolution.h"
#include "niox/EnergyScale.h"
#include "niox/NiOxEvaluation.h"
#include "sim/NiOxSimulation.h"

namespace xray {

namespace {

using testing::HasSubstr;

NiOxSimulationParameters Miscalibrated(double liveTime, uint64_t state) {
    NiOxSimulationParameters p;
    p.channels = 4096;
    p.kaDoublets = true;
    p.liveTime = liveTime;
    p.realTime = 1.1 * liveTime;
    p.zeroOffset = 20.0;
    p.gainErrorPercent = 0.2;
    p.generatorState = state;
    return p;
}

NiOxSpectrum SpectrumOf(const std::vector<double>& counts, double offset = 0.0,
                        double step = 0.01) {
    return NiOxSpectrum{counts.data(), static_cast<int32_t>(counts.size()), offset, step};
}

// 1000 s: the offset within 2 eV, the gain within 0.05 percentage points, each line where the
// calibration error puts it (the simulator's Ni Kb lies 0.04 eV above the reference).
TEST(EnergyScaleTest, ALongAcquisitionGivesOffsetAndGain) {
    const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(Miscalibrated(1000.0, 3));
    const EnergyScale e = ComputeEnergyScale(SpectrumOf(s.counts));
    EXPECT_NEAR(e.zeroOffset, 20.0, 2.0);
    EXPECT_NEAR(e.gainDeviationPercent, 0.2, 0.05);
    EXPECT_NEAR(e.zeroOffset, 20.0, 3 * e.zeroOffsetError);
    EXPECT_NEAR(e.gainDeviationPercent, 0.2, 3 * e.gainDeviationPercentError);
    ASSERT_EQ(e.lines.size(), 4u);
    EXPECT_TRUE(e.leftOut.empty());
    const char* const names[] = {"O Ka", "Ni Ka", "Ni Kb", "Mo Ka"};
    for (size_t k = 0; k < 4; ++k) {
        const EnergyScaleLine& line = e.lines[k];
        EXPECT_EQ(line.name, names[k]);
        EXPECT_NEAR(line.measuredEv, 20.0 + 1.002 * line.referenceEv, 3 * line.errorEv + 0.05)
            << line.name;
    }

    const DetectorResolution resolution = ComputeDetectorResolution(SpectrumOf(s.counts));
    const EnergyScale reused = ComputeEnergyScale(SpectrumOf(s.counts), &resolution);
    EXPECT_EQ(reused.lines[1].measuredEv, e.lines[1].measuredEv);
    EXPECT_EQ(reused.lines[1].errorEv, e.lines[1].errorEv);
    EXPECT_EQ(reused.zeroOffset, e.zeroOffset);
    EXPECT_EQ(reused.gainDeviationPercent, e.gainDeviationPercent);
}

struct Repeats {
    double bias = 0.0;       // mean less truth
    double deviation = 0.0;  // root mean square of value less truth
    double reported = 0.0;   // mean reported error
};

void Add(Repeats& r, double value, double truth, double error, int seeds) {
    r.bias += (value - truth) / seeds;
    r.deviation += (value - truth) * (value - truth) / seeds;
    r.reported += error / seeds;
}

// 50 seeds at 100 s. The straight background under O Ka, whose own background falls steeply
// below it, leaves the offset about 0.1 eV high; the chi-square scaling of O Ka's error covers
// that, so the reported errors must match the whole deviation from the truth, bias included
// (known to 10 %), neither smaller nor more than twice as large.
TEST(EnergyScaleTest, RepeatsDeviateFromTheTruthAsTheyReport) {
    constexpr int kSeeds = 50;
    Repeats zero, gain;
    for (uint64_t state = 1; state <= kSeeds; ++state) {
        const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(Miscalibrated(100.0, state));
        const EnergyScale e = ComputeEnergyScale(SpectrumOf(s.counts));
        Add(zero, e.zeroOffset, 20.0, e.zeroOffsetError, kSeeds);
        Add(gain, e.gainDeviationPercent, 0.2, e.gainDeviationPercentError, kSeeds);
    }
    EXPECT_NEAR(zero.bias, 0.0, 0.2);
    EXPECT_NEAR(gain.bias, 0.0, 0.005);
    for (const Repeats& r : {zero, gain}) {
        const double ratio = r.reported / std::sqrt(r.deviation);
        EXPECT_GT(ratio, 0.8);
        EXPECT_LT(ratio, 2.0);
    }
}

// A file whose OFFSET is 20 eV above the true calibration, and one whose XPERCHAN is 0.2 % too
// large, read through their own calibration.
TEST(EnergyScaleTest, TheFilesCalibrationErrorIsWhatIsMeasured) {
    NiOxSimulationParameters p = Miscalibrated(1000.0, 1);
    p.zeroOffset = 0.0;
    p.gainErrorPercent = 0.0;
    const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(p);
    const EnergyScale offset = ComputeEnergyScale(SpectrumOf(s.expected, 0.020));
    EXPECT_NEAR(offset.zeroOffset, 20.0, 0.3);
    EXPECT_NEAR(offset.gainDeviationPercent, 0.0, 0.005);
    const EnergyScale gain = ComputeEnergyScale(SpectrumOf(s.expected, 0.0, 0.01002));
    EXPECT_NEAR(gain.zeroOffset, 0.0, 0.3);
    EXPECT_NEAR(gain.gainDeviationPercent, 0.2, 0.005);
}

TEST(EnergyScaleTest, LinesWithTooFewCountsAreLeftOut) {
    NiOxSimulationParameters p = Miscalibrated(100.0, 5);
    p.inverseHoleCount = 2000.0;  // 75 Mo Ka counts
    const EnergyScale e = ComputeEnergyScale(SpectrumOf(SimulateNiOxSpectrum(p).counts));
    ASSERT_EQ(e.lines.size(), 3u);
    EXPECT_EQ(e.lines.back().name, "Ni Kb");
    ASSERT_EQ(e.leftOut.size(), 1u);
    EXPECT_THAT(e.leftOut[0], HasSubstr("Mo Ka left out."));
    EXPECT_THAT(e.leftOut[0], HasSubstr("fewer than 200 or 10 standard errors"));
}

TEST(EnergyScaleTest, FewerThanTwoLinesAreRefusedWithTheReasons) {
    NiOxSimulationParameters p = Miscalibrated(100.0, 5);
    p.channels = 700;  // up to 6.99 keV: O Ka only
    const std::vector<double> counts = SimulateNiOxSpectrum(p).counts;
    try {
        ComputeEnergyScale(SpectrumOf(counts));
        ADD_FAILURE() << "one line is no energy scale";
    } catch (const EnergyScaleError& e) {
        EXPECT_THAT(e.what(), HasSubstr("needs two lines with enough counts, and the spectrum "
                                        "has 1."));
        EXPECT_THAT(e.what(),
                    HasSubstr("Ni Ka left out. The spectrum has no channel from 7.10 to 7.85 keV"));
        EXPECT_THAT(e.what(), HasSubstr("Mo Ka left out."));
    }
}

}  // namespace

}  // namespace xray
