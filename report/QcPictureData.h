// QcPictureData: what the control charts and the QC report page draw, made from the QC
// history's plain values (QcHistory.h, QcControl.h); the pictures know nothing of the
// database.
//
// Quantities are named by their dotted record paths ("detector_resolution.fwhm_mn_ka_ev",
// "contamination.ice_nm", ...); DescribeQuantity gives the label and unit the pictures
// print for each. Times are ISO 8601 "YYYY-MM-DDThh:mm:ss" (the records'
// "acquired"), read as they stand, without a time zone.
#ifndef XRAY_REPORT_QCPICTUREDATA_H
#define XRAY_REPORT_QCPICTUREDATA_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qc/QcControl.h"
#include "qc/QcHistory.h"
#include "qc/QcTrend.h"

namespace xrayutils {

// How a quantity is printed: the label, unit and decimals of a tracked quantity; an unknown
// path is described by itself, without a unit, with 4 decimals.
xray::NumberInfo DescribeQuantity(const std::string& quantity);

// One entry's value of the charted quantity.
struct ChartPoint {
    std::int64_t entryId = 0;
    std::string acquired;  // ISO 8601
    double value = 0.0;
    double error = 0.0;  // 1 sigma; 0 draws no bar
    bool culled = false;
};

// One control chart: a quantity's values in acquisition order, with its limits if it has
// any, its trend and the detector's events. A point outside the limits is drawn in the alarm
// colour and shape; a culled one hollow.
struct ControlSeries {
    std::string quantity;  // dotted record path
    std::vector<ChartPoint> points;
    std::optional<QcLimit> limits;
    std::optional<QcTrend> trend;  // drawn when it has a slope
    std::vector<QcEvent> events;
};

// The chart of `quantity`: the entries that have a value of it, with its limits among
// `limits`, its trend under them and the events.
ControlSeries SeriesOf(const std::string& quantity, const std::vector<QcEntry>& entries,
                       const std::vector<QcLimit>& limits, const std::vector<QcEvent>& events = {});

// Where one tracked quantity stands: the latest check of it, since when it has been outside
// its limits, and its trend.
struct QcStanding {
    std::string quantity;
    std::optional<QcQuantityCheck> check;  // none before limits are set
    std::string outsideSince;              // acquisition time; empty when not outside
    QcTrend trend;
};

// Everything the QC report page shows about one detector.
struct QcReport {
    std::string detector;
    std::vector<QcEntry> entries;       // in acquisition order
    std::vector<QcLimit> limits;        // in tracked-quantity order
    std::vector<QcEvent> events;        // in time order
    std::optional<QcEntryCheck> check;  // the latest check, at the top of the page
    std::vector<QcStanding> standings;  // one per tracked quantity that has values or limits
    std::vector<ControlSeries> charts;  // one per tracked quantity that has values

    // The reference entry, or nullptr.
    const QcEntry* Reference() const;
};

// The report of a detector's entries (in acquisition order) under its limits and events: the
// check of the latest entry that is not culled, when there are limits, where each tracked
// quantity stands, and a chart of every tracked quantity that has values.
QcReport MakeQcReport(const std::string& detector, std::vector<QcEntry> entries,
                      const std::vector<QcLimit>& limits, const std::vector<QcEvent>& events = {});

}  // namespace xrayutils

#endif  // XRAY_REPORT_QCPICTUREDATA_H
