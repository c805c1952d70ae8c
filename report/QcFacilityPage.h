// QcFacilityPage: the page `xrayutils qc report --all` writes about every detector of a
// history. First a table, a row per detector (QcFacility.h): name, latest entry, verdict,
// quantities outside, the ice trend and the days since its latest entry (overdue ones
// marked), each name a link to the detector's section below. Each section then tells what the
// detector's own page tells (QcReportSections.h) but the entries: the verdict, where every
// tracked quantity stands, the reference, the events, and the charts of the quantities that
// lie outside their limits or are heading for one. Self-contained HTML like every page of
// the program (HtmlPage.h): no script, nothing fetched; a section per printed page.
#ifndef XRAY_REPORT_QCFACILITYPAGE_H
#define XRAY_REPORT_QCFACILITYPAGE_H

#include <string>
#include <vector>

#include "report/QcPictureData.h"

namespace xrayutils {

// The page of `reports` (one per detector, in the order shown) as they stand on `today` (an
// ISO time). Throws std::invalid_argument for a time that is not ISO 8601.
std::string WriteQcFacilityPage(const std::vector<QcReport>& reports, const std::string& today);

}  // namespace xrayutils

#endif  // XRAY_REPORT_QCFACILITYPAGE_H
