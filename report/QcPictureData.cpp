#include "report/QcPictureData.h"

#include <algorithm>

namespace xrayutils {

xray::NumberInfo DescribeQuantity(const std::string& quantity) {
    for (const QcQuantity& q : QcTrackedQuantities())
        if (q.name == quantity)
            return q.info;
    return xray::NumberInfo(quantity, quantity, "", 4);
}

ControlSeries SeriesOf(const std::string& quantity, const std::vector<QcEntry>& entries,
                       const std::vector<QcLimit>& limits) {
    ControlSeries series;
    series.quantity = quantity;
    for (const QcEntry& entry : entries) {
        const QcValue& v = entry.Value(quantity);
        if (v.value)
            series.points.push_back(ChartPoint{entry.id, entry.acquired, *v.value,
                                               v.error.value_or(0.0), entry.culled});
    }
    for (const QcLimit& limit : limits)
        if (limit.quantity == quantity)
            series.limits = limit;
    return series;
}

QcReport MakeQcReport(const std::string& detector, std::vector<QcEntry> entries,
                      const std::vector<QcLimit>& limits) {
    QcReport report;
    report.detector = detector;
    report.entries = std::move(entries);
    const auto latest = std::find_if(report.entries.rbegin(), report.entries.rend(),
                                     [](const QcEntry& e) { return !e.culled; });
    if (!limits.empty() && latest != report.entries.rend())
        report.check = CheckEntry(*latest, limits);
    for (const QcQuantity& quantity : QcTrackedQuantities()) {
        ControlSeries series = SeriesOf(quantity.name, report.entries, limits);
        if (!series.points.empty())
            report.charts.push_back(std::move(series));
    }
    return report;
}

}  // namespace xrayutils
