// One Gaussian peak fit on an 80-channel window and one window integration over a
// 4096-channel spectrum. Target: each under 20 microseconds per iteration.
//
// On a simulated 4096-channel NiOx spectrum with Ka doublets (10 eV channels, Mo Ka inside):
// the detector resolution, the energy scale and the count rate, alone and together, and the
// seven evaluations of EvaluateNiOxSpectrum beside them. Target: all of them together under
// 100 microseconds, the new ones together well under 50.
//
// 1000 simulated 4096-channel spectra read and evaluated as `niox --json` evaluates files (the
// record library: channels narrowed to 4-byte reals, every evaluation): the C++ side of
// bench/compare_niox_python.py, which times the Python package on the same spectra.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "emsa/EMSAReader.h"
#include "fit/GaussianFit.h"
#include "niox/CountRate.h"
#include "niox/DetectorResolution.h"
#include "niox/EnergyResolution.h"
#include "niox/EnergyScale.h"
#include "niox/NiOxEvaluation.h"
#include "niox/NiOxWindows.h"
#include "record/SpectrumEvaluation.h"
#include "sim/NiOxSimulation.h"
#include "sim/SimulatedEMSAFile.h"

namespace xray {

namespace {

// A peak filling all 80 channels (sigma 15 channels), whole counts, scaled to at most 1
// as the energy-resolution evaluation passes it.
Array1D<double> PeakWindow() {
    Array1D<double> y(80);
    for (int32_t i = 0; i < 80; ++i)
        y[i] = std::round(5000 * std::exp(-(i - 39.6) * (i - 39.6) / 450.0) + 20);
    double max = 0;
    for (double v : y)
        max = std::max(max, v);
    for (double& v : y)
        v /= max;
    return y;
}

// 4096 channels of 0.01 keV with a Ni Ka peak on a sloping background.
EnergyCountTable Spectrum() {
    std::vector<double> counts(4096);
    for (size_t i = 0; i < counts.size(); ++i) {
        const double x = (i - 747.8) / 6.4;
        counts[i] = std::round(200.0 - 0.02 * i + 5000 * std::exp(-0.5 * x * x));
    }
    return MakeEnergyCountTable(counts.data(), 4096, 0.0, static_cast<double>(0.01f));
}

void BM_FitGaussianPeak80(benchmark::State& state) {
    const Array1D<double> window = PeakWindow();
    int passes = 0;
    for (auto _ : state) {
        const GaussianPeakFit fit = FitGaussianPeak(window);
        benchmark::DoNotOptimize(fit);
        passes = fit.passes;
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_FitGaussianPeak80)->Unit(benchmark::kMicrosecond);

void BM_IntegrateWindows4096(benchmark::State& state) {
    const EnergyCountTable table = Spectrum();
    WindowTable windows(kWindowRows, 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(IntegrateWindows(table, windows));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_IntegrateWindows4096)->Unit(benchmark::kMicrosecond);

// The whole energy-resolution computation on the same spectrum, for reference.
void BM_ComputeEnergyResolution(benchmark::State& state) {
    const EnergyCountTable table = Spectrum();
    Array1D<double> curve(table.nrows(), 0.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeEnergyResolution(0.01, table, curve));
}
BENCHMARK(BM_ComputeEnergyResolution)->Unit(benchmark::kMicrosecond);

// 100 s of the default specimen: 150 000 Ni Ka counts.
std::vector<double> SimulatedCounts() {
    NiOxSimulationParameters p;
    p.channels = 4096;
    p.kaDoublets = true;
    return SimulateNiOxSpectrum(p).counts;
}

NiOxSpectrum SpectrumOf(const std::vector<double>& counts) {
    return NiOxSpectrum{counts.data(), static_cast<int32_t>(counts.size()), 0.0,
                        static_cast<double>(0.01f)};
}

void BM_DetectorResolution4096(benchmark::State& state) {
    const std::vector<double> counts = SimulatedCounts();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeDetectorResolution(SpectrumOf(counts)));
}
BENCHMARK(BM_DetectorResolution4096)->Unit(benchmark::kMicrosecond);

void BM_EnergyScale4096(benchmark::State& state) {
    const std::vector<double> counts = SimulatedCounts();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeEnergyScale(SpectrumOf(counts)));
}
BENCHMARK(BM_EnergyScale4096)->Unit(benchmark::kMicrosecond);

void BM_CountRate4096(benchmark::State& state) {
    const std::vector<double> counts = SimulatedCounts();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCountRate(SpectrumOf(counts), 100.0, 110.0));
}
BENCHMARK(BM_CountRate4096)->Unit(benchmark::kMicrosecond);

// The energy scale takes the detector resolution's Ni Ka fit, as a caller of both does.
void NewEvaluations(const NiOxSpectrum& spectrum) {
    const DetectorResolution resolution = ComputeDetectorResolution(spectrum);
    benchmark::DoNotOptimize(ComputeEnergyScale(spectrum, &resolution));
    benchmark::DoNotOptimize(ComputeCountRate(spectrum, 100.0, 110.0));
}

const SolidAngleInput kAcquisition{50.0, 200.0, 0.0, 0.0, 1.0, 100.0};

void SevenEvaluations(const NiOxSpectrum& spectrum) {
    NiOxSelection seven = NiOxSelection::All();
    seven.detectorResolution = seven.energyScale = seven.countRate = false;
    benchmark::DoNotOptimize(EvaluateNiOxSpectrum(spectrum, seven, kAcquisition));
}

void BM_NewEvaluations4096(benchmark::State& state) {
    const std::vector<double> counts = SimulatedCounts();
    for (auto _ : state)
        NewEvaluations(SpectrumOf(counts));
}
BENCHMARK(BM_NewEvaluations4096)->Unit(benchmark::kMicrosecond);

void BM_SevenEvaluations4096(benchmark::State& state) {
    const std::vector<double> counts = SimulatedCounts();
    for (auto _ : state)
        SevenEvaluations(SpectrumOf(counts));
}
BENCHMARK(BM_SevenEvaluations4096)->Unit(benchmark::kMicrosecond);

// Every evaluation as the records make them, in one call.
void BM_AllEvaluations4096(benchmark::State& state) {
    const std::vector<double> counts = SimulatedCounts();
    const AcquisitionTimes times{100.0, 110.0};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EvaluateNiOxSpectrum(SpectrumOf(counts), NiOxSelection::All(), kAcquisition, times));
}
BENCHMARK(BM_AllEvaluations4096)->Unit(benchmark::kMicrosecond);

// The files `xrayutils simulate-niox --channels 4096 --doublets --state K` writes for K = 1 to
// `count`, read as the program reads them.
std::vector<xrayutils::ReadSpectrum> SimulatedFiles(int count) {
    std::vector<xrayutils::ReadSpectrum> spectra;
    for (int k = 1; k <= count; ++k) {
        NiOxSimulationParameters p;
        p.channels = 4096;
        p.kaDoublets = true;
        p.generatorState = static_cast<uint64_t>(k);
        const std::string name = "sim" + std::to_string(k) + ".msa";
        const SpectrumText file{
            name, WriteSimulatedEMSAText(SimulateNiOxSpectrum(p), "Simulated NiOx test spectrum")};
        spectra.push_back(xrayutils::AsImported(name, ReadSpectrum(file)));
    }
    return spectra;
}

void BM_RecordEvaluations1000(benchmark::State& state) {
    const std::vector<xrayutils::ReadSpectrum> spectra = SimulatedFiles(1000);
    for (auto _ : state) {
        for (const xrayutils::ReadSpectrum& spectrum : spectra)
            benchmark::DoNotOptimize(
                xrayutils::EvaluateSpectrum(spectrum, NiOxSelection::All(), 50.0));
    }
}
BENCHMARK(BM_RecordEvaluations1000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace xray
