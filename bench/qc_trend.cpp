// How well the QC history's trend and forecast (qc/QcTrend.h) follow ice that builds up on a
// detector window, measured on simulated histories of known truth. Each history: weekly
// 1000 s NiOx spectra from 5 January 2026, limits from the first 8 weeks (as `qc limits
// --baseline 8` sets them), then ice growing by 5 nm per 30 days from the last baseline week
// on; the trend is read after twelve weekly entries since the end of the baseline, as
// `qc check` would give it that day.
//
// Truth: the growth of the simulated ice, 5 nm per 30 days; and the day the ice measured
// against this history's reference entry would, without counting noise, reach the upper
// limit: the noise-free spectrum of each ice thickness is measured against the reference
// as the history measures every entry, and the thickness at the limit found by bisection.
// (The reference's own noise offsets every entry's ice alike; a forecast made from those
// entries can only see the limit on that scale.)
//
//   build/default/bench/qc_trend [HISTORIES]       (default 20; about 0.3 s each)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emsa/EMSAReader.h"
#include "qc/QcControl.h"
#include "qc/QcTrend.h"
#include "record/IsoTime.h"
#include "sim/NiOxSimulation.h"
#include "sim/SimulatedEMSAFile.h"

using namespace xrayutils;

namespace {

constexpr int kBaselineWeeks = 8;
constexpr int kTrendWeeks = 12;
constexpr double kIcePer30Days = 5.0;  // nm
constexpr double kLiveTime = 1000.0;   // s
const size_t kIce = QcQuantityIndex("contamination.ice_nm");

double Day(int week) {
    return static_cast<double>(DaysFromCivil(2026, 1, 5) + 7 * week) + 9.0 / 24;
}

// The simulated ice on `day`: none up to the last baseline week, then growing steadily.
double IceOn(double day) {
    return std::max(0.0, (day - Day(kBaselineWeeks - 1)) * kIcePer30Days / 30.0);
}

xray::NiOxSimulationParameters Parameters(double ice, uint64_t state) {
    xray::NiOxSimulationParameters p;
    p.liveTime = kLiveTime;
    p.realTime = 1.1 * kLiveTime;
    p.iceThickness = ice;
    p.generatorState = state;
    return p;
}

// The spectrum as `qc add` records it: written to an EMSA text, read back and evaluated.
QcEntry EntryOf(const xray::SimulatedNiOxSpectrum& spectrum, int week) {
    const CivilDate date = CivilFromDays(DaysFromCivil(2026, 1, 5) + 7 * week);
    xray::CalendarTime t = xray::SimulatedAcquisitionTime();
    t.year = date.year;
    t.month = date.month - 1;
    t.day = date.day;
    t.hour = 9;
    const std::string text = xray::WriteSimulatedEMSAText(spectrum, "week", t);
    const SpectrumEvaluation e = EvaluateSpectrum(
        AsImported("week.msa", xray::ReadSpectrum(xray::SpectrumText{"week", text})),
        QcSelection(std::nullopt), std::nullopt);
    QcEntry entry = NewQcEntry("EDS", IsoTimeText(t), "", e);
    entry.id = week + 1;
    entry.reference = week == 0;
    return entry;
}

// The ice the history would measure, without counting noise, at a true thickness `ice`.
double MeasuredIce(double ice, const QcEntry& reference) {
    xray::SimulatedNiOxSpectrum noiseless = xray::SimulateNiOxSpectrum(Parameters(ice, 1));
    noiseless.counts = noiseless.expected;
    ModuleSpectrum spectrum;
    for (const double c : noiseless.counts)
        spectrum.counts.push_back(static_cast<float>(c));
    spectrum.offset = reference.spectrum.offset;
    spectrum.step = reference.spectrum.step;
    return ContaminationAgainst(spectrum, reference.spectrum).ice;
}

// The day the noise-free measured ice reaches `level`.
double TrueCrossing(double level, const QcEntry& reference) {
    double low = 0.0, high = 200.0;  // nm
    for (int k = 0; k < 40; ++k) {
        const double middle = 0.5 * (low + high);
        (MeasuredIce(middle, reference) < level ? low : high) = middle;
    }
    return Day(kBaselineWeeks - 1) + 0.5 * (low + high) * 30.0 / kIcePer30Days;
}

struct Outcome {
    double slope = 0.0, error = 0.0;
    std::optional<double> forecastDays;  // forecast less truth
};

Outcome History(int history) {
    std::vector<QcEntry> entries;
    for (int week = 0; week < kBaselineWeeks + kTrendWeeks; ++week)
        entries.push_back(
            EntryOf(xray::SimulateNiOxSpectrum(Parameters(
                        IceOn(Day(week)), static_cast<uint64_t>(7 + history * 1000 + week))),
                    week));
    ComputeTrackedValues(entries);
    const std::vector<QcEntry> baseline(entries.begin(), entries.begin() + kBaselineWeeks);
    const std::vector<QcLimit> limits = BaselineLimits(BaselineCandidates(baseline), "first 8");
    const QcLimit* ice = nullptr;
    for (const QcLimit& limit : limits)
        if (limit.quantity == "contamination.ice_nm")
            ice = &limit;
    const QcTrend trend = ComputeTrend(kIce, entries, *ice, {});
    Outcome o;
    o.slope = *trend.slope;
    o.error = *trend.slopeError;
    if (trend.limitDay)
        o.forecastDays = *trend.limitDay - TrueCrossing(*ice->high, entries.front());
    return o;
}

double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * (values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    const int histories = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    std::vector<double> miss, pulls, forecast;
    int slopeWithin = 0, forecastWithin = 0;
    for (int h = 0; h < histories; ++h) {
        const Outcome o = History(h);
        miss.push_back(std::abs(o.slope - kIcePer30Days));
        pulls.push_back((o.slope - kIcePer30Days) / o.error);
        slopeWithin += miss.back() <= 1.5 ? 1 : 0;
        if (o.forecastDays) {
            forecast.push_back(std::abs(*o.forecastDays));
            forecastWithin += forecast.back() <= 21.0 ? 1 : 0;
        }
    }
    double pullSquares = 0.0;
    for (const double p : pulls)
        pullSquares += p * p;
    std::printf(
        "%d simulated histories: weekly %.0f s spectra, limits from weeks 1-%d, then ice "
        "growing by %.1f nm per 30 days; trend after %d weekly entries since the baseline\n",
        histories, kLiveTime, kBaselineWeeks, kIcePer30Days, kTrendWeeks);
    std::printf(
        "trend: within 1.5 nm per 30 days of the truth in %d of %d; |miss| median %.2f, 90 %% "
        "%.2f, largest %.2f; (trend - truth) / reported error: rms %.2f\n",
        slopeWithin, histories, Quantile(miss, 0.5), Quantile(miss, 0.9),
        *std::max_element(miss.begin(), miss.end()), std::sqrt(pullSquares / histories));
    if (forecast.empty()) {
        std::printf("forecast: none made\n");
        return 0;
    }
    std::printf(
        "forecast: made in %zu of %d; within 21 days of the true crossing in %d; |miss| "
        "median %.1f days, 90 %% %.1f, largest %.1f\n",
        forecast.size(), histories, forecastWithin, Quantile(forecast, 0.5),
        Quantile(forecast, 0.9), *std::max_element(forecast.begin(), forecast.end()));
    return 0;
}
