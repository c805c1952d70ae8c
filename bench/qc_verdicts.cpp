// How far the QC history's verdicts can be trusted, measured on simulated years of weekly NiOx
// spectra (1000 s each, film thickness given): how often a check raises an alarm on a stable
// detector, how late a step of the resolution is flagged, and how far ice has grown on the
// window when its growth is flagged. Every year has limits from its first 8 weeks, set as
// `qc limits --baseline 8` sets them, and checks its later weeks as `qc check` does; the
// entries are made as `qc add` makes them, in memory.
//
//   build/default/bench/qc_verdicts [YEARS]       (default 20; a year takes about a second)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "emsa/EMSAReader.h"
#include "qc/QcControl.h"
#include "record/IsoTime.h"
#include "sim/NiOxSimulation.h"
#include "sim/SimulatedEMSAFile.h"

using namespace xrayutils;

namespace {

constexpr int kWeeks = 52;
constexpr int kBaselineWeeks = 8;
constexpr double kThickness = 50.0;  // nm
constexpr double kStepEv = 3.0;      // the resolution's step at Mn Ka
constexpr int kStepWeek = 20;        // its first week
constexpr double kIcePerWeek = 1.2;  // nm, from the first week after the baseline
constexpr double kIceLimitNm = 25.0;

struct Week {
    double resolution = 130.0;  // eV at Mn Ka
    double ice = 0.0;           // nm more than at first
};

// Mondays from 5 January 2026, at nine.
xray::CalendarTime WeekTime(int week) {
    const CivilDate date = CivilFromDays(DaysFromCivil(2026, 1, 5) + 7 * week);
    xray::CalendarTime t = xray::SimulatedAcquisitionTime();
    t.year = date.year;
    t.month = date.month - 1;
    t.day = date.day;
    t.hour = 9;
    return t;
}

// One weekly spectrum, evaluated and made an entry as `qc add` makes it.
QcEntry WeeklyEntry(int year, int week, const Week& truth) {
    xray::NiOxSimulationParameters p;
    p.liveTime = 1000.0;
    p.realTime = 1100.0;
    p.resolutionMnKa = truth.resolution;
    p.iceThickness = truth.ice;
    p.kaDoublets = true;
    p.generatorState = static_cast<uint64_t>(1 + year * 1000 + week);
    const std::string text =
        xray::WriteSimulatedEMSAText(xray::SimulateNiOxSpectrum(p), "week", WeekTime(week));
    const SpectrumEvaluation e = EvaluateSpectrum(
        AsImported("week.msa", xray::ReadSpectrum(xray::SpectrumText{"week", text})),
        QcSelection(kThickness), kThickness);
    QcEntry entry = NewQcEntry("EDS", IsoTimeText(WeekTime(week)), "", e);
    entry.id = week + 1;
    return entry;
}

// A year of entries; the first whose evaluations pass is the reference, as `qc add` makes it.
std::vector<QcEntry> Year(int year, Week (*truth)(int week)) {
    std::vector<QcEntry> entries;
    for (int week = 0; week < kWeeks; ++week)
        entries.push_back(WeeklyEntry(year, week, truth(week)));
    for (QcEntry& e : entries)
        if (e.Passed()) {
            e.reference = true;
            break;
        }
    ComputeTrackedValues(entries);
    return entries;
}

std::vector<QcLimit> Limits(const std::vector<QcEntry>& entries) {
    const std::vector<QcEntry> first(entries.begin(), entries.begin() + kBaselineWeeks);
    return BaselineLimits(BaselineCandidates(first), "first 8 weeks");
}

// The first week from `from` on whose check raises an alarm for `quantity`; -1 when none does.
int FirstFlagged(const std::vector<QcEntry>& entries, const std::vector<QcLimit>& limits, int from,
                 const std::string& quantity) {
    for (int week = from; week < kWeeks; ++week)
        for (const QcQuantityCheck& q : CheckEntry(entries[week], limits).quantities)
            if (q.quantity == quantity && q.status == QcStatus::kOutside)
                return week;
    return -1;
}

Week Stable(int) {
    return Week{};
}

Week ResolutionStep(int week) {
    return Week{week >= kStepWeek ? 130.0 + kStepEv : 130.0, 0.0};
}

Week GrowingIce(int week) {
    return Week{130.0, week >= kBaselineWeeks ? kIcePerWeek * (week - kBaselineWeeks + 1) : 0.0};
}

void MeasureFalseAlarms(int years) {
    int checks = 0, flagged = 0;
    std::map<std::string, int> byQuantity;
    for (int year = 0; year < years; ++year) {
        const std::vector<QcEntry> entries = Year(year, Stable);
        const std::vector<QcLimit> limits = Limits(entries);
        for (int week = kBaselineWeeks; week < kWeeks; ++week) {
            const QcEntryCheck check = CheckEntry(entries[week], limits);
            ++checks;
            flagged += check.withinLimits ? 0 : 1;
            for (const QcQuantityCheck& q : check.quantities)
                byQuantity[q.quantity] += q.status == QcStatus::kOutside ? 1 : 0;
        }
    }
    std::printf("Stable detector: %d of %d weekly checks raised an alarm (%.1f %%)\n", flagged,
                checks, 100.0 * flagged / checks);
    for (const auto& [quantity, count] : byQuantity)
        if (count > 0)
            std::printf("  %-36s %d\n", quantity.c_str(), count);
}

void MeasureResolutionStep(int years) {
    std::vector<int> late;
    for (int year = 0; year < years; ++year) {
        const std::vector<QcEntry> entries = Year(1000 + year, ResolutionStep);
        const int week =
            FirstFlagged(entries, Limits(entries), kStepWeek, "detector_resolution.fwhm_mn_ka_ev");
        late.push_back(week < 0 ? kWeeks : week - kStepWeek);
    }
    const int atOnce = static_cast<int>(std::count(late.begin(), late.end(), 0));
    std::printf(
        "Resolution step of +%.0f eV at Mn Ka: flagged at its first entry in %d of %d "
        "years; latest %d weeks after it\n",
        kStepEv, atOnce, years, *std::max_element(late.begin(), late.end()));
}

void MeasureIceGrowth(int years) {
    std::vector<double> ice;
    int before = 0;
    for (int year = 0; year < years; ++year) {
        const std::vector<QcEntry> entries = Year(2000 + year, GrowingIce);
        const int week =
            FirstFlagged(entries, Limits(entries), kBaselineWeeks, "contamination.ice_nm");
        const double grown = week < 0 ? 1e9 : GrowingIce(week).ice;
        ice.push_back(grown);
        before += grown < kIceLimitNm ? 1 : 0;
    }
    std::sort(ice.begin(), ice.end());
    std::printf(
        "Ice growing by %.1f nm a week: flagged before it reached %.0f nm in %d of %d "
        "years; at a median of %.1f nm, at most %.1f nm\n",
        kIcePerWeek, kIceLimitNm, before, years, ice[ice.size() / 2], ice.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int years = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::printf(
        "%d simulated years of 52 weekly 1000 s NiOx spectra, limits from the first %d "
        "weeks of each\n",
        years, kBaselineWeeks);
    MeasureFalseAlarms(years);
    MeasureResolutionStep(years);
    MeasureIceGrowth(years);
    return 0;
}
