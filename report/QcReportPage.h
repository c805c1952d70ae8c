// QcReportPage: the page `xrayutils qc report` writes about one detector: its entry count and
// date range, the verdict for the latest entry at the top (within limits, or which quantities
// lie outside, since when and by how many σ from the mean, and which are heading for a limit),
// a table of where every tracked quantity stands (limits and how they were set, trend and
// forecast), the contamination reference, the service events, one control chart per tracked
// quantity (ControlChart) and the entries as tables (QcReportSections). Self-contained HTML
// (HtmlPage); every text from the history (detector, file names, notes) is escaped.
#ifndef XRAY_REPORT_QCREPORTPAGE_H
#define XRAY_REPORT_QCREPORTPAGE_H

#include <string>

#include "report/QcPictureData.h"

namespace xrayutils {

// The page. A chart PLplot cannot draw shows its message in its place. Throws
// std::invalid_argument for a time that is not ISO 8601.
std::string WriteQcReportPage(const QcReport& report);

}  // namespace xrayutils

#endif  // XRAY_REPORT_QCREPORTPAGE_H
