/*
 * Builds the single-detector page from the shared section builders in a fixed order, with headings
 * at level 2 under the page's h1. It ends with every entry and its tracked values, which the
 * facility page leaves out.
 */
#include "report/QcReportPage.h"

#include "report/HtmlPage.h"
#include "report/QcReportSections.h"

namespace xrayutils {

std::string WriteQcReportPage(const QcReport& report) {
    std::string html = PageStart("Detector QC report: " + report.detector);
    html += "<h1>Detector QC report: " + EscapeHtml(report.detector) + "</h1>\n";
    html += SummaryLine(report);
    html += VerdictBox(report);
    html += "<h2>Quantities</h2>\n" + StandingTable(report);
    html += ReferenceSection(report, 2);
    html += EventSection(report, 2);
    html += "<h2>Control charts</h2>\n";
    html += report.charts.empty() ? "<p>No tracked quantity has values yet.</p>\n"
                                  : ChartFigures(report, report.charts);
    html += EntrySection(report, 2);
    return html + PageEnd();
}

}  // namespace xrayutils
