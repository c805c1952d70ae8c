/*
 * Builds the facility page. A heading gives the detector count and `today`. Then comes an overview
 * table whose rows come from SummarizeDetector for each report, and then one section per report in
 * the same order. Row k links to section k through SectionId(k), so the table and the sections
 * must be walked with the same indices. Sections reuse the single-detector page's builders but
 * leave out the entries and show only the notable charts.
 */
#include "report/QcFacilityPage.h"

#include <algorithm>

#include "report/HtmlPage.h"
#include "report/QcFacility.h"
#include "report/QcReportSections.h"

namespace xrayutils {

namespace {

// Sections are named by their place on the page: detector names may hold anything.
std::string SectionId(size_t index) {
    // Index 0 gives "detector-1", so ids count from 1 like the rows a reader sees.
    return "detector-" + std::to_string(index + 1);
}

std::string VerdictCell(QcVerdict verdict) {
    // kNoEntries leaves the switch and falls through to the return below, so every path returns a
    // cell.
    switch (verdict) {
        case QcVerdict::kWithin:
            return "<td>within limits</td>";
        case QcVerdict::kOutside:
            return "<td class=\"outside\">outside limits</td>";
        case QcVerdict::kNoLimits:
            return "<td>no limits set</td>";
        case QcVerdict::kNoEntries:
            break;
    }
    return "<td>no entries</td>";
}

std::string OutsideCell(const QcDetectorSummary& s) {
    std::string labels;
    for (const std::string& quantity : s.outside)
        labels += (labels.empty() ? "" : ", ") + DescribeQuantity(quantity).label;
    return "<td>" + EscapeHtml(labels) + "</td>";
}

std::string TrendCell(const QcDetectorSummary& s) {
    // No trend at all prints "not tracked"; a trend without a slope prints "too few entries". Both
    // appear as a note in the number column.
    if (!s.overviewTrend || !s.overviewTrend->slope)
        return "<td class=\"number\"><span class=\"note\">" +
               EscapeHtml(s.overviewTrend ? "too few entries" : "not tracked") + "</span></td>";
    const QcTrend& t = *s.overviewTrend;
    // A trend that reaches a limit adds its side and date after the rate, escaped separately from
    // the rate.
    const std::string note =
        t.limitDay ? "<span class=\"note\">" +
                         EscapeHtml(t.limitSide + " limit around " + t.LimitDate()) + "</span>"
                   : "";
    // This dereferences slopeError whenever slope is set, so it relies on the two being filled
    // together.
    return "<td class=\"number\">" + EscapeHtml(ValueWithError(*t.slope, *t.slopeError)) + note +
           "</td>";
}

std::string DaysCell(const QcDetectorSummary& s) {
    if (!s.daysSinceLatest)
        return "<td></td>";
    const long days = *s.daysSinceLatest;
    // 1 gives "1 day", and 0 or any other count gives "N days".
    const std::string text = std::to_string(days) + (days == 1 ? " day" : " days");
    if (s.overdue)
        return "<td class=\"number outside\">" + EscapeHtml(text + ": overdue") + "</td>";
    return "<td class=\"number\">" + EscapeHtml(text) + "</td>";
}

std::string OverviewRow(const QcDetectorSummary& s, size_t index) {
    // An overdue detector marks its whole row as well as its days cell. A detector without entries
    // shows "none" as its latest entry.
    return std::string(s.overdue ? "<tr class=\"overdue\">" : "<tr>") + "<td><a href=\"#" +
           SectionId(index) + "\">" + EscapeHtml(s.detector) + "</a></td><td>" +
           EscapeHtml(s.latest.empty() ? "none" : TimeText(s.latest)) + "</td>" +
           VerdictCell(s.verdict) + OutsideCell(s) + TrendCell(s) + DaysCell(s) + "</tr>\n";
}

std::string OverviewTable(const std::vector<QcReport>& reports, const std::string& today) {
    const QcQuantity* overview = OverviewQuantity();
    // The heading is the overview layer's label followed by "(unit per N days)", with N as
    // kTrendDays cut to an int; an empty unit leaves just "(per N days)". With no overview
    // quantity the heading is plain "Trend".
    const std::string trend =
        overview == nullptr ? "Trend"
                            : overview->info.label + " (" +
                                  (overview->info.unit.empty() ? "" : overview->info.unit + " ") +
                                  "per " + std::to_string(static_cast<int>(kTrendDays)) + " days)";
    std::string table =
        "<table class=\"compact overview\">\n<thead><tr><th>Detector</th><th>Latest entry</th>"
        "<th>Verdict</th><th>Outside</th><th class=\"number\">" +
        EscapeHtml(trend) +
        "</th><th class=\"number\">Since the latest entry</th></tr>"
        "</thead>\n<tbody>\n";
    // Every row is summarised against the same `today`, so the days column compares all detectors
    // with one moment.
    for (size_t k = 0; k < reports.size(); ++k)
        table += OverviewRow(SummarizeDetector(reports[k], today), k);
    return table + "</tbody>\n</table>\n";
}

// The charts worth a look on the overview: quantities outside, or heading for a limit.
std::vector<ControlSeries> NotableCharts(const QcReport& report) {
    // A chart is looked up in the standings by quantity name; a chart with no matching standing is
    // never notable.
    std::vector<ControlSeries> charts;
    for (const ControlSeries& series : report.charts) {
        const auto standing =
            std::find_if(report.standings.begin(), report.standings.end(),
                         [&](const QcStanding& s) { return s.quantity == series.quantity; });
        // "Outside" needs a check with status kOutside. "Heading" needs only a limit day, so an
        // outside quantity that also heads for a limit is still pushed once.
        const bool outside = standing != report.standings.end() && standing->check &&
                             standing->check->status == QcStatus::kOutside;
        const bool heading = standing != report.standings.end() && standing->trend.limitDay;
        if (outside || heading)
            charts.push_back(series);
    }
    return charts;
}

std::string DetectorSection(const QcReport& report, size_t index) {
    std::string html = "<section class=\"detector\" id=\"" + SectionId(index) + "\">\n<h2>" +
                       EscapeHtml(report.detector) + "</h2>\n" + SummaryLine(report) +
                       VerdictBox(report);
    if (!report.standings.empty())
        html += "<h3>Quantities</h3>\n" + StandingTable(report);
    // Level 3 headings nest under the section's h2 detector name.
    html += ReferenceSection(report, 3) + EventSection(report, 3);
    const std::vector<ControlSeries> charts = NotableCharts(report);
    html += "<h3>Control charts</h3>\n";
    // With no notable charts the section says so instead of leaving the heading empty.
    html += charts.empty() ? "<p>No quantity lies outside its limits or is heading for one.</p>\n"
                           : ChartFigures(report, charts);
    // The detector name is quoted inside the command text, and the whole line is escaped together.
    html += "<p class=\"note\">" +
            EscapeHtml("Every chart and entry: xrayutils qc report --detector \"" +
                       report.detector + "\"") +
            "</p>\n";
    return html + "</section>\n";
}

}  // namespace

std::string WriteQcFacilityPage(const std::vector<QcReport>& reports, const std::string& today) {
    std::string html = PageStart("Detector QC: all detectors");
    html += "<h1>Detector QC: all detectors</h1>\n";
    // The subtitle writes "1 detector" for one report and "N detectors" otherwise, including 0.
    html += "<p class=\"subtitle\">" +
            EscapeHtml(std::to_string(reports.size()) +
                       (reports.size() == 1 ? " detector" : " detectors") + ", as of " +
                       TimeText(today)) +
            "</p>\n";
    if (reports.empty())
        return html + "<p>No detector has entries yet.</p>\n" + PageEnd();
    html += OverviewTable(reports, today);
    // The threshold is printed as kOverdueDays cut to an int, the same constant SummarizeDetector
    // compares against.
    html += "<p class=\"note\">A detector whose latest entry is more than " +
            std::to_string(static_cast<int>(kOverdueDays)) +
            " days old is overdue for its QC spectrum.</p>\n";
    for (size_t k = 0; k < reports.size(); ++k)
        html += DetectorSection(reports[k], k);
    return html + PageEnd();
}

}  // namespace xrayutils
