/*
 * Builds a QC report for one detector from sixteen simulated weekly NiOx spectra. Each week gets
 * its own simulation parameters and is evaluated into a QcEntry. The tracked values are computed
 * only once every entry exists, since the baseline limits read them. Limits come from the first
 * seven entries, one of which is culled. A single warm-up event is added on the event week's
 * acquisition day before the report is assembled.
 */
#include "tests/report/SimulatedQcHistory.h"

#include <cstdio>
#include <vector>

#include "niox/NiOxEvaluation.h"
#include "sim/NiOxSimulation.h"

namespace testsupport {

using namespace xray;
using namespace xrayutils;

namespace {

constexpr int kWeeks = 16;
constexpr int kBaseline = 6;
constexpr int kCulledWeek = 3;
constexpr int kEventWeek = 9;

std::string AcquiredOnWeek(int week) {
    // Mondays from 2026-01-05, at 09:00 plus a few minutes.
    static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Starting from day 5 and adding seven days per week, the loop subtracts whole months until
    // the day fits; the table has no leap day, and sixteen weeks stay within its first four
    // months.
    int month = 0, day = 5 + 7 * week;
    while (day > kDaysInMonth[month]) {
        day -= kDaysInMonth[month];
        ++month;
    }
    char text[32];
    // The minute is 5 + (3 * week) % 50, since * and % bind left to right before +; for week 9
    // that is 5 + 27 = 32, and below week 17 the modulo changes nothing.
    std::snprintf(text, sizeof text, "2026-%02d-%02dT09:%02d:00", month + 1, day,
                  5 + 3 * week % 50);
    return text;
}

// Week `week`'s entry as `qc add --thickness 50` records it, its values not yet computed.
QcEntry SimulatedEntry(const std::string& detector, int week) {
    NiOxSimulationParameters p;
    p.liveTime = 300;
    p.realTime = 330;
    // Resolution stays at 129 up to week 11 and then climbs 2.2 per week, so week 15 gets 129 +
    // 2.2 * 4 = 137.8.
    p.resolutionMnKa = 129.0 + (week >= 12 ? 2.2 * (week - 11) : 0.0);
    p.iceThickness = 1.5 * week;
    p.carbonThickness = 0.4 * week;
    p.probeCurrent = week == kCulledWeek ? 0.6 : 1.0;  // the culled week's current was off
    p.kaDoublets = true;
    // A distinct fixed generator state per week gives each week different noise that still repeats
    // on every run.
    p.generatorState = 1000 + week;
    const SimulatedNiOxSpectrum s = SimulateNiOxSpectrum(p);
    QcEntry entry;
    // Ids and file names count from 1, so week 0 is entry 1 and week01.msa.
    entry.id = week + 1;
    entry.detector = detector;
    entry.acquired = AcquiredOnWeek(week);
    char file[32];
    std::snprintf(file, sizeof file, "week%02d.msa", week + 1);
    entry.file = file;
    entry.culled = week == kCulledWeek;
    entry.reference = week == 0;
    entry.note = week == kCulledWeek ? "probe current 0.6 nA, not 1 nA" : "";
    entry.thickness = 50.0;
    entry.spectrum.counts = s.counts;
    entry.spectrum.offset = 0.0f;
    entry.spectrum.step = 0.01f;
    entry.spectrum.acquisition = {50.0, p.beamVoltage, p.xTilt, p.yTilt, 1.0, p.liveTime};
    const NiOxResults results =
        EvaluateNiOxSpectrum(entry.spectrum.AsNiOxSpectrum(), QcSelection(entry.thickness),
                             entry.spectrum.acquisition, {p.liveTime, p.realTime});
    entry.record = RecordWithResults(Json{{"file", file}}, results);
    entry.evaluationVersion = kEvaluationVersion;
    return entry;
}

}  // namespace

QcReport SimulatedQcReport(const std::string& detector) {
    std::vector<QcEntry> entries;
    for (int week = 0; week < kWeeks; ++week)
        entries.push_back(SimulatedEntry(detector, week));
    // Must run on the complete list before the baseline is cut from it, as entries leave
    // SimulatedEntry without their tracked values.
    ComputeTrackedValues(entries);
    // The first kBaseline + 1 = 7 entries, weeks 0 to 6, so that with week 3 culled six unculled
    // ones remain; the label below names the same range.
    const std::vector<QcEntry> baseline(entries.begin(), entries.begin() + kBaseline + 1);
    std::vector<QcLimit> limits = BaselineLimits(BaselineCandidates(baseline), "entries 1 to 7");
    for (QcLimit& limit : limits)
        limit.setAt = "2026-02-20T10:00:00Z";
    QcEvent warmUp;
    warmUp.id = 1;
    warmUp.detector = detector;
    // The first 11 characters keep the day and the T, so the event sits early on week 9's
    // acquisition day, before that week's 09:32 acquisition.
    warmUp.at = AcquiredOnWeek(kEventWeek).substr(0, 11) + "07:30:00";
    warmUp.note = "detector warmed up and cooled again";
    return MakeQcReport(detector, entries, limits, {warmUp});
}

}  // namespace testsupport
