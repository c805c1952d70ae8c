// The uncertainties the QC history sets its limits with, against the spread of simulated
// repeats: the energy resolution's error and the counting uncertainties of the ratios and
// the solid angle must neither hide real scatter nor inflate it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "niox/NiOxEvaluation.h"
#include "sim/NiOxSimulation.h"

using namespace xray;

namespace {

struct Spread {
    double standardDeviation = 0.0;
    double meanReported = 0.0;
};

struct Figure {
    const char* name;
    std::function<double(const NiOxResults&)> value;
    std::function<double(const NiOxResults&)> reported;
};

// Every figure of `repeats` spectra of one detector, each with its own noise, evaluated as the
// module evaluates them (channels and calibration as 4-byte reals).
std::vector<Spread> Spreads(double liveTime, int repeats, const std::vector<Figure>& figures) {
    std::vector<std::vector<double>> values(figures.size());
    std::vector<Spread> spreads(figures.size());
    for (int k = 0; k < repeats; ++k) {
        NiOxSimulationParameters p;
        p.liveTime = liveTime;
        p.realTime = 1.1 * liveTime;
        p.generatorState = 1000 + static_cast<uint64_t>(k);
        const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(p);
        std::vector<double> counts;
        for (double c : s.counts)
            counts.push_back(static_cast<float>(c));
        const NiOxResults r = EvaluateNiOxSpectrum(
            {counts.data(), static_cast<int32_t>(counts.size()), 0.0,
             static_cast<double>(static_cast<float>(kSimulatedChannelWidth))},
            NiOxSelection::All(),
            {p.filmThickness, p.beamVoltage, p.xTilt, p.yTilt, p.probeCurrent, p.liveTime});
        for (size_t f = 0; f < figures.size(); ++f) {
            values[f].push_back(figures[f].value(r));
            spreads[f].meanReported += figures[f].reported(r) / repeats;
        }
    }
    for (size_t f = 0; f < figures.size(); ++f) {
        double mean = 0.0, sum = 0.0;
        for (double v : values[f])
            mean += v / repeats;
        for (double v : values[f])
            sum += (v - mean) * (v - mean);
        spreads[f].standardDeviation = std::sqrt(sum / (repeats - 1));
    }
    return spreads;
}

TEST(UncertaintyTest, TheQcUncertaintiesMatchTheSpreadOfRepeats) {
    const std::vector<Figure> figures = {
        {"FWHM at Mn Ka", [](const NiOxResults& r) { return r.energyResolution.result->fwhmMnKa; },
         [](const NiOxResults& r) { return r.energyResolution.result->fwhmMnKaError; }},
        {"inverse hole count",
         [](const NiOxResults& r) { return r.inverseHoleCount.result->ratio; },
         [](const NiOxResults& r) { return r.inverseHoleCount.result->uncertainty; }},
        {"Mo K/L", [](const NiOxResults& r) { return r.moKL.result->ratio; },
         [](const NiOxResults& r) { return r.moKL.result->uncertainty; }},
        {"Fiori P/B", [](const NiOxResults& r) { return r.fioriPB.result->fiori; },
         [](const NiOxResults& r) { return r.fioriPB.result->fioriUncertainty; }},
        {"solid angle", [](const NiOxResults& r) { return r.solidAngle.result->solidAngle; },
         [](const NiOxResults& r) { return r.solidAngle.result->solidAngleUncertainty; }},
    };
    for (const double liveTime : {100.0, 1000.0}) {
        const std::vector<Spread> spreads = Spreads(liveTime, 60, figures);
        for (size_t f = 0; f < figures.size(); ++f) {
            SCOPED_TRACE(std::string(figures[f].name) + " at " + std::to_string(liveTime) + " s");
            // 60 repeats estimate a standard deviation to about 9 %.
            EXPECT_GT(spreads[f].meanReported, 0.75 * spreads[f].standardDeviation);
            EXPECT_LT(spreads[f].meanReported, 1.33 * spreads[f].standardDeviation);
        }
    }
}

}  // namespace
