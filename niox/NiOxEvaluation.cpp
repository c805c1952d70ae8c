/*
 * Runs the selected NiOx evaluations on one spectrum and collects each outcome.
 * EvaluateNiOxSpectrum builds the energy-count table and integrates the windows once, and every
 * evaluation reads those shared tables. Evaluate turns each evaluation's failure into its message,
 * so one failure does not stop the rest. The energy scale is evaluated after the detector
 * resolution so that it can reuse its Ni Ka fit. FailImpossibleFigures is a separate pass that
 * turns non-positive counts into failures.
 */
#include "niox/NiOxEvaluation.h"

#include <new>
#include <stdexcept>

#include "niox/NiOxWindows.h"
#include "niox/ReportFormat.h"

namespace xray {
namespace {

// The outcome of `compute` when selected; a failure other than exhausted memory becomes the
// evaluation's message.
template <typename Result, typename Compute>
Evaluation<Result> Evaluate(bool selected, Compute compute) {
    // An unselected evaluation returns with neither result nor error, so Failed() stays false for
    // it.
    Evaluation<Result> outcome;
    if (!selected)
        return outcome;
    try {
        outcome.result = compute();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

SolidAngle CheckedSolidAngle(const SolidAngleInput& input, const WindowTable& windows) {
    const SolidAngle r = ComputeSolidAngle(input, windows);
    // An invalid solid angle is thrown so that Evaluate records SolidAngleFailure's message as the
    // failure.
    if (!r.valid())
        throw std::runtime_error(SolidAngleFailure(input, r));
    return r;
}

struct CountOf {
    const char* name;  // "net Ni K count"
    double count;
};

// Fails the evaluation when one of its counts is not positive.
template <typename Result>
void RequirePositive(Evaluation<Result>& evaluation, std::initializer_list<CountOf> counts) {
    // Evaluations without a result, whether unselected or already failed, keep their state
    // unchanged.
    if (!evaluation.result)
        return;
    for (const CountOf& c : counts) {
        // Counts are checked in list order; the first that is zero, negative or NaN clears the
        // result and is named, and the later ones are not checked.
        if (c.count > 0.0)
            continue;
        evaluation.result.reset();
        evaluation.error = std::string("The ") + c.name + ", " + Fixed(c.count, 1) +
                           ", is not positive: the spectrum gives no such line to measure.";
        return;
    }
}

void RequirePositivePeakToBackground(Evaluation<PeakToBackground>& e) {
    if (e.result)
        RequirePositive(e, {{"net Ni K count", e.result->net},
                            {"Ni K background count", e.result->background}});
}

}  // namespace

void FailImpossibleFigures(NiOxResults& r) {
    if (r.inverseHoleCount.result)
        RequirePositive(r.inverseHoleCount, {{"net Ni K count", r.inverseHoleCount.result->niNet},
                                             {"net Mo K count", r.inverseHoleCount.result->moNet}});
    // Both peak-to-background figures come from the same computation, so they pass or fail on the
    // same counts.
    RequirePositivePeakToBackground(r.fioriPB);
    RequirePositivePeakToBackground(r.totalPB);
    if (r.moKL.result)
        RequirePositive(r.moKL, {{"net Mo K count", r.moKL.result->kNet},
                                 {"net Mo L count", r.moKL.result->lNet}});
}

bool NiOxSelection::Any() const {
    return energyResolution || inverseHoleCount || fioriPB || totalPB || moKL || solidAngle ||
           detectorEfficiency || detectorResolution || energyScale || countRate;
}

bool NiOxResults::AnyFailed() const {
    return energyResolution.Failed() || inverseHoleCount.Failed() || fioriPB.Failed() ||
           totalPB.Failed() || moKL.Failed() || solidAngle.Failed() ||
           detectorEfficiency.Failed() || detectorResolution.Failed() || energyScale.Failed() ||
           countRate.Failed();
}

std::string SolidAngleFailure(const SolidAngleInput& input, const SolidAngle& solidAngle) {
    // A zero voltage factor is read as an unsupported voltage; any other invalid result is put
    // down to the counts, thickness, time or current.
    if (solidAngle.voltageFactor == 0.0)
        return "Wrong accelerating voltage (" + Fixed(input.voltage, 1) +
               " kV): the solid angle can be determined only at 80, 100, 120, 200, 300 and "
               "400 kV.";
    return "The solid angle is not positive: it needs net Ni K counts and a positive film "
           "thickness, live time and probe current.";
}

NiOxResults EvaluateNiOxSpectrum(const NiOxSpectrum& spectrum, const NiOxSelection& selection,
                                 const SolidAngleInput& acquisition,
                                 const AcquisitionTimes& times) {
    const EnergyCountTable table =
        MakeEnergyCountTable(spectrum.counts, spectrum.count, spectrum.offset, spectrum.step);
    WindowTable windows(kWindowRows, 2);
    // The Ni K channel count returned by the integration is what the peak-to-background
    // computation needs besides the windows.
    const int32_t niKChannels = IntegrateWindows(table, windows);
    const double step = spectrum.step;

    NiOxResults r;
    r.energyResolution = Evaluate<EnergyResolution>(selection.energyResolution, [&] {
        // fitCurve is replaced only when the fit returns, so after a failure it keeps its default
        // and not this zero-filled array.
        Array1D<double> curve(table.nrows(), 0.0);
        const EnergyResolution result = ComputeEnergyResolution(step, table, curve);
        r.fitCurve = std::move(curve);
        return result;
    });
    r.inverseHoleCount = Evaluate<InverseHoleCount>(
        selection.inverseHoleCount, [&] { return ComputeInverseHoleCount(windows); });
    // One lambda serves both peak-to-background selections; each selected one computes it anew.
    const auto peakToBackground = [&] {
        return ComputePeakToBackground(step, windows, niKChannels);
    };
    r.fioriPB = Evaluate<PeakToBackground>(selection.fioriPB, peakToBackground);
    r.totalPB = Evaluate<PeakToBackground>(selection.totalPB, peakToBackground);
    r.moKL = Evaluate<MoKLRatio>(selection.moKL, [&] { return ComputeMoKLRatio(windows); });
    // The solid angle and the detector efficiency share this computation, so an invalid solid
    // angle fails both with the same message.
    const auto solidAngle = [&] { return CheckedSolidAngle(acquisition, windows); };
    r.solidAngle = Evaluate<SolidAngle>(selection.solidAngle, solidAngle);
    r.detectorEfficiency = Evaluate<SolidAngle>(selection.detectorEfficiency, solidAngle);
    r.detectorResolution = Evaluate<DetectorResolution>(
        selection.detectorResolution, [&] { return ComputeDetectorResolution(spectrum); });
    r.energyScale = Evaluate<EnergyScale>(selection.energyScale, [&] {
        // Relies on the detector resolution having been evaluated just above; when it was
        // unselected or failed, the energy scale fits Ni Ka again itself.
        const auto& nickelKa = r.detectorResolution.result;
        return ComputeEnergyScale(spectrum, nickelKa ? &*nickelKa : nullptr);
    });
    r.countRate = Evaluate<CountRate>(selection.countRate, [&] {
        return ComputeCountRate(spectrum, times.liveTime, times.realTime);
    });
    return r;
}

}  // namespace xray
