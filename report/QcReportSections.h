// QcReportSections: the parts of the QC pages, written from a detector's QcReport
// (QcPictureData.h): the verdict for the latest entry, a table of where every tracked quantity
// stands (latest value, limits and how they were set, status and since when, distance from
// the mean, trend and forecast), the contamination reference, the service events, the control
// charts and the entries. The detector's page (QcReportPage.h) and the page of all detectors
// (QcFacilityPage.h) are made of them; `level` is the HTML heading level of a part's title.
// Every text from the history is escaped (HtmlPage.h).
#ifndef XRAY_REPORT_QCREPORTSECTIONS_H
#define XRAY_REPORT_QCREPORTSECTIONS_H

#include <string>
#include <vector>

#include "report/QcPictureData.h"

namespace xrayutils {

// "2026-01-05 09:00:00" of an ISO time; "2026-01-05" of a recorded UTC time.
std::string TimeText(const std::string& iso);

// "+4.3 σ from the mean".
std::string SigmaText(double sigmas);

// "<p class="subtitle">16 entries (1 culled), acquired A to B</p>".
std::string SummaryLine(const QcReport& report);

// The verdict for the latest entry: within, or which quantities lie outside (since when, how
// far from the mean, how fast they move), and which are heading for a limit and when.
std::string VerdictBox(const QcReport& report);

// A row per tracked quantity that has values or limits.
std::string StandingTable(const QcReport& report);

// How the limits were set: "baseline of 8 entries, 2026-01-05 to 2026-02-23, set 2026-02-24",
// "set by hand 2026-03-01".
std::string LimitBasisText(const QcLimit& limit);

// The reference entry the contamination layers are measured against, under a heading.
std::string ReferenceSection(const QcReport& report, int level);

// The detector's events, under a heading.
std::string EventSection(const QcReport& report, int level);

// The charts of `charts`, each drawn as inline SVG; a chart PLplot cannot draw shows its
// message in its place.
std::string ChartFigures(const QcReport& report, const std::vector<ControlSeries>& charts);

// The entries as recorded and their tracked values, under headings.
std::string EntrySection(const QcReport& report, int level);

}  // namespace xrayutils

#endif  // XRAY_REPORT_QCREPORTSECTIONS_H
