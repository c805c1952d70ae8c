/*
 * Turns a detector's entries, limits and events into the data the pages draw. MakeQcReport checks
 * the latest entry that is not culled, then walks the tracked quantities in order and builds each
 * one's series with SeriesOf. It keeps a standing for a quantity that has values or a limit, and a
 * chart for one that has values.
 */
#include "report/QcPictureData.h"

#include <algorithm>

namespace xrayutils {

xray::NumberInfo DescribeQuantity(const std::string& quantity) {
    for (const QcQuantity& q : QcTrackedQuantities())
        if (q.name == quantity)
            return q.info;
    // An unknown path serves as both name and label, with no unit and 4 decimals.
    return xray::NumberInfo(quantity, quantity, "", 4);
}

ControlSeries SeriesOf(const std::string& quantity, const std::vector<QcEntry>& entries,
                       const std::vector<QcLimit>& limits, const std::vector<QcEvent>& events) {
    ControlSeries series;
    series.quantity = quantity;
    series.events = events;
    for (const QcEntry& entry : entries) {
        const QcValue& v = entry.Value(quantity);
        // Entries without a value of the quantity are left out; a missing error becomes 0, which
        // draws no bar.
        if (v.value)
            series.points.push_back(ChartPoint{entry.id, entry.acquired, *v.value,
                                               v.error.value_or(0.0), entry.culled});
    }
    for (const QcLimit& limit : limits)
        if (limit.quantity == quantity)
            series.limits = limit;
    // The trend is computed from all entries, not only the charted points, together with the
    // chosen limits and the events.
    series.trend = ComputeTrend(QcQuantityIndex(quantity), entries, series.limits, events);
    return series;
}

const QcEntry* QcReport::Reference() const {
    for (const QcEntry& entry : entries)
        if (entry.reference)
            return &entry;
    return nullptr;
}

QcReport MakeQcReport(const std::string& detector, std::vector<QcEntry> entries,
                      const std::vector<QcLimit>& limits, const std::vector<QcEvent>& events) {
    QcReport report;
    report.detector = detector;
    report.entries = std::move(entries);
    report.limits = limits;
    report.events = events;
    // A reverse search finds the latest entry that is not culled. If every entry is culled, or
    // there are no limits, the report has no check.
    const auto latest = std::find_if(report.entries.rbegin(), report.entries.rend(),
                                     [](const QcEntry& e) { return !e.culled; });
    if (!limits.empty() && latest != report.entries.rend())
        report.check = CheckEntry(*latest, limits);
    for (size_t q = 0; q < QcTrackedQuantities().size(); ++q) {
        ControlSeries series =
            SeriesOf(QcTrackedQuantities()[q].name, report.entries, limits, events);
        if (!series.points.empty() || series.limits)
            report.standings.push_back(QcStanding{
                series.quantity,
                report.check ? std::optional<QcQuantityCheck>(report.check->quantities[q])
                             : std::nullopt,
                OutsideSince(report.entries, limits, q), *series.trend});
        if (!series.points.empty())
            report.charts.push_back(std::move(series));
    }
    return report;
}

}  // namespace xrayutils
