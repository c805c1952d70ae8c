// QcFacility: where each detector of a facility stands, one line per detector, computed from
// the detectors' reports (QcPictureData.h): its latest entry, the verdict for it, the
// quantities outside their limits, the trend of the contamination layer an overview shows
// (the core's headline layer: ice), and how long ago its latest entry was acquired. A detector
// whose latest entry is more than kOverdueDays old is overdue for its QC spectrum.
#ifndef XRAY_REPORT_QCFACILITY_H
#define XRAY_REPORT_QCFACILITY_H

#include <optional>
#include <string>
#include <vector>

#include "report/QcPictureData.h"

namespace xrayutils {

constexpr double kOverdueDays = 30.0;

enum class QcVerdict { kWithin, kOutside, kNoLimits, kNoEntries };

struct QcDetectorSummary {
    std::string detector;
    std::string latest;  // acquisition time of the latest entry; empty without entries
    QcVerdict verdict = QcVerdict::kNoEntries;
    std::vector<std::string> outside;      // the quantities outside, in tracked order
    std::optional<QcTrend> overviewTrend;  // of OverviewQuantity(), when it is tracked
    std::optional<long> daysSinceLatest;   // whole days from the latest entry to `today`
    bool overdue = false;
};

// The tracked contamination layer the overview shows the trend of; nullptr when none is
// tracked.
const QcQuantity* OverviewQuantity();

// Where the report's detector stands on `today` (an ISO time, the local time now).
QcDetectorSummary SummarizeDetector(const QcReport& report, const std::string& today);

}  // namespace xrayutils

#endif  // XRAY_REPORT_QCFACILITY_H
