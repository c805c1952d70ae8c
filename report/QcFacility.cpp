/*
 * Condenses one detector's report into the line the facility overview prints. The verdict depends
 * only on whether the report has entries and a limit check. The outside list comes from that
 * check, and the overview trend comes from the standing of OverviewQuantity(). The age compares
 * the latest entry with `today`, both read through DaysSinceEpoch.
 */
#include "report/QcFacility.h"

#include <algorithm>
#include <cmath>

#include "record/IsoTime.h"

namespace xrayutils {

namespace {

QcVerdict VerdictOf(const QcReport& report) {
    // Entries are tested before the check, so a report with no entries reads kNoEntries even if a
    // check were present.
    if (report.entries.empty())
        return QcVerdict::kNoEntries;
    if (!report.check)
        return QcVerdict::kNoLimits;
    return report.check->withinLimits ? QcVerdict::kWithin : QcVerdict::kOutside;
}

}  // namespace

const QcQuantity* OverviewQuantity() {
    // The first tracked quantity with a layer and a headline flag wins, so the order of
    // QcTrackedQuantities decides when several qualify.
    for (const QcQuantity& q : QcTrackedQuantities())
        if (q.layer != nullptr && q.info.Headline())
            return &q;
    return nullptr;
}

QcDetectorSummary SummarizeDetector(const QcReport& report, const std::string& today) {
    QcDetectorSummary s;
    s.detector = report.detector;
    s.verdict = VerdictOf(report);
    if (report.check)
        for (const QcQuantityCheck& q : report.check->quantities)
            if (q.status == QcStatus::kOutside)
                s.outside.push_back(q.quantity);
    const QcQuantity* overview = OverviewQuantity();
    for (const QcStanding& standing : report.standings)
        if (overview != nullptr && standing.quantity == overview->name)
            s.overviewTrend = standing.trend;
    if (report.entries.empty())
        return s;
    // entries.back() is the last entry in acquisition order, culled or not, whereas the check uses
    // the latest entry that is not culled.
    s.latest = report.entries.back().acquired;
    // An entry acquired later today, by a clock a little ahead, is not from the future.
    const double days = std::max(0.0, DaysSinceEpoch(today) - DaysSinceEpoch(s.latest));
    // For example, 30.6 days floors to 30 and still counts as overdue, because the test uses the
    // unrounded days and needs more than kOverdueDays.
    s.daysSinceLatest = static_cast<long>(std::floor(days));
    s.overdue = days > kOverdueDays;
    return s;
}

}  // namespace xrayutils
