// The detector resolution on simulated spectra of known truth. The simulator's width law
// (2.49 eV, 5898.2451 eV) differs from the conventional one the evaluation converts with
// (2.5 eV, 5898.75 eV), so the truth at Mn Ka is the simulated Ni Ka width converted by the
// conventional law: 0.06 eV below the simulated Mn Ka FWHM at 130 eV.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "niox/DetectorResolution.h"
#include "niox/NiOxEvaluation.h"
#include "sim/NiOxSimulation.h"

namespace xray {

namespace {

using testing::HasSubstr;

constexpr double kNiKa1Ev = 7478.15;
constexpr double kNiKaCountsPerSecond = 1500.0;  // of the default simulation

NiOxSimulationParameters Doublets(double resolution, double liveTime, uint64_t state) {
    NiOxSimulationParameters p;
    p.kaDoublets = true;
    p.resolutionMnKa = resolution;
    p.liveTime = liveTime;
    p.realTime = 1.1 * liveTime;
    p.generatorState = state;
    return p;
}

NiOxSpectrum SpectrumOf(const std::vector<double>& counts, double offset = 0.0) {
    return NiOxSpectrum{counts.data(), static_cast<int32_t>(counts.size()), offset, 0.01};
}

double TruthAtMnKa(const SimulatedNiOxSpectrum& s) {
    return FwhmAtMnKa(s.lines[2].fwhm, kNiKa1Ev);
}

// The noise-free counts, also under a steep added background and through a zero offset that
// the spectrum's own offset takes back out.
TEST(DetectorResolutionTest, NoiseFreeDoubletsGiveTheirWidthAndPosition) {
    for (double resolution : {120.0, 130.0, 160.0, 180.0}) {
        NiOxSimulationParameters p = Doublets(resolution, 100.0, 1);
        const SimulatedNiOxSpectrum plain = SimulateNiOxSpectrum(p);
        const DetectorResolution r = ComputeDetectorResolution(SpectrumOf(plain.expected));
        EXPECT_NEAR(r.fwhmMnKa, TruthAtMnKa(plain), 0.01) << resolution;
        EXPECT_NEAR(r.fwhmNiKa, plain.lines[2].fwhm, 0.01) << resolution;
        EXPECT_NEAR(r.peakShift, 0.0, 0.01) << resolution;
        EXPECT_NEAR(r.netCounts, plain.lines[2].counts, 1e-3 * plain.lines[2].counts);

        p.linearBackground = 400.0;
        p.linearBackgroundSlope = -300.0;
        p.zeroOffset = 20.0;
        const SimulatedNiOxSpectrum shifted = SimulateNiOxSpectrum(p);
        const DetectorResolution s = ComputeDetectorResolution(SpectrumOf(shifted.expected));
        EXPECT_NEAR(s.fwhmMnKa, TruthAtMnKa(shifted), 0.01) << resolution;
        EXPECT_NEAR(s.peakShift, 20.0, 0.01) << resolution;
        const DetectorResolution back =
            ComputeDetectorResolution(SpectrumOf(shifted.expected, -0.020));
        EXPECT_NEAR(back.peakShift, 0.0, 0.01) << resolution;
    }
}

// 1000 s: 1.5 million Ni Ka counts, the FWHM known to about 0.1 eV.
TEST(DetectorResolutionTest, LongAcquisitionsGiveTheWidthWithinHalfAnElectronVolt) {
    for (double resolution : {120.0, 130.0, 160.0, 180.0}) {
        for (uint64_t state = 1; state <= 3; ++state) {
            const SimulatedNiOxSpectrum s =
                SimulateNiOxSpectrum(Doublets(resolution, 1000.0, state));
            const DetectorResolution r = ComputeDetectorResolution(SpectrumOf(s.counts));
            EXPECT_NEAR(r.fwhmMnKa, TruthAtMnKa(s), 0.5) << resolution << " state " << state;
            EXPECT_NEAR(r.fwhmMnKa, TruthAtMnKa(s), 3 * r.fwhmMnKaError) << resolution;
            EXPECT_NEAR(r.peakShift, 0.0, 3 * r.peakShiftError) << resolution;
        }
    }
}

// 20 000 Ni Ka counts, 200 seeds at each width: at least 95 % within three reported sigma,
// the reported sigma on average that of the spread (known to 5 % from 200 seeds), and the
// mean within four standard errors of the truth.
TEST(DetectorResolutionTest, ShortAcquisitionsScatterAsTheyReport) {
    constexpr int kSeeds = 200;
    for (double resolution : {120.0, 130.0, 160.0, 180.0}) {
        double sum = 0.0, square = 0.0, reported = 0.0, truth = 0.0;
        int within = 0;
        for (uint64_t state = 1; state <= kSeeds; ++state) {
            const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(
                Doublets(resolution, 20000 / kNiKaCountsPerSecond, 1000 + state));
            const DetectorResolution r = ComputeDetectorResolution(SpectrumOf(s.counts));
            truth = TruthAtMnKa(s);
            const double deviation = r.fwhmMnKa - truth;
            sum += deviation;
            square += deviation * deviation;
            reported += r.fwhmMnKaError;
            within += std::fabs(deviation) <= 3 * r.fwhmMnKaError;
        }
        const double bias = sum / kSeeds;
        const double spread = std::sqrt(square / kSeeds - bias * bias);
        EXPECT_GE(within, 0.95 * kSeeds) << resolution;
        EXPECT_NEAR(reported / kSeeds / spread, 1.0, 0.2) << resolution;
        EXPECT_NEAR(bias, 0.0, 4 * spread / std::sqrt(kSeeds)) << resolution;
    }
}

void ExpectRefusal(const std::vector<double>& counts, const std::string& reason) {
    try {
        ComputeDetectorResolution(SpectrumOf(counts));
        ADD_FAILURE() << "expected DetectorResolutionError: " << reason;
    } catch (const DetectorResolutionError& e) {
        EXPECT_THAT(e.what(), HasSubstr("The detector resolution could not be measured at Ni Ka"));
        EXPECT_THAT(e.what(), HasSubstr(reason));
    }
}

TEST(DetectorResolutionTest, SpectraWithoutAMeasurableLineAreRefused) {
    ExpectRefusal(std::vector<double>(700, 50.0), "no channel from 7.10 to 7.85 keV");
    ExpectRefusal(std::vector<double>(2048, 0.0), "no counts from 7.10 to 7.85 keV");
    ExpectRefusal(std::vector<double>(2048, 50.0), "(no line)");

    NiOxSimulationParameters weak = Doublets(130.0, 100.0, 7);
    weak.solidAngle = 0.12 * 60 / 150000;  // 60 Ni Ka counts
    weak.background = 0.01;
    ExpectRefusal(SimulateNiOxSpectrum(weak).counts, "fewer than 100");
}

}  // namespace

}  // namespace xray
