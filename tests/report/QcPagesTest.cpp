// The QC pages: a detector's page (the verdict first, then where every quantity stands, the
// reference, the events, the charts and the entries) and the page of all detectors (a row
// each, linked to its section); both self-contained and escaped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "niox/ReportFormat.h"
#include "record/IsoTime.h"
#include "report/QcFacility.h"
#include "report/QcFacilityPage.h"
#include "report/QcReportPage.h"
#include "report/QcReportSections.h"
#include "tests/report/PictureFiles.h"
#include "tests/report/SimulatedQcHistory.h"

namespace xrayutils {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Used as the detector's name, so the escaping of headings and links is tested with it.
const std::string kHostile = "<script>alert(\"x\")</script> O'Brien & Co";
const std::string kIce = "contamination.ice_nm";

// Where `what` starts in `page`; fails the test when it is not there.
size_t At(const std::string& page, const std::string& what) {
    const size_t at = page.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at;
}

// The first standing of that quantity. A quantity without one throws, which gtest reports as a
// failed test.
const QcStanding& StandingOf(const QcReport& report, const std::string& quantity) {
    for (const QcStanding& s : report.standings)
        if (s.quantity == quantity)
            return s;
    throw std::runtime_error("no standing of " + quantity);
}

TEST(QcReportPageTest, TheVerdictComesFirstThenWhereEveryQuantityStands) {
    // The simulated history is one where the resolution drifts outside its limits. The checks
    // below lean on that: a verdict "Outside control limits" and a standing with status kOutside.
    const QcReport report = testsupport::SimulatedQcReport(kHostile);
    ASSERT_TRUE(report.check.has_value());
    ASSERT_FALSE(report.check->withinLimits) << "the simulated resolution drifts out";
    const std::string page = WriteQcReportPage(report);
    EXPECT_THAT(page, Not(HasSubstr("<script")));
    EXPECT_THAT(page, HasSubstr("<h1>Detector QC report: &lt;script&gt;"));
    EXPECT_THAT(testsupport::ExternalReferences(page), IsEmpty());
    // The page has one inline <svg> for each chart in the report.
    EXPECT_EQ(testsupport::Occurrences(page, "<svg "), report.charts.size());
    EXPECT_THAT(page, HasSubstr("16 entries (1 culled), acquired 2026-01-05 09:05:00 to "));
    // The verdict comes first, then the five section headings in a fixed order. The chain of
    // EXPECT_LT checks below holds that order.
    const size_t verdict = At(page, "Outside control limits"),
                 table = At(page, "<h2>Quantities</h2>"),
                 reference = At(page, "<h2>Contamination reference</h2>"),
                 events = At(page, "<h2>Service events</h2>"),
                 charts = At(page, "<h2>Control charts</h2>"),
                 entries = At(page, "<h2>Entries</h2>");
    EXPECT_LT(verdict, table);
    EXPECT_LT(table, reference);
    EXPECT_LT(reference, events);
    EXPECT_LT(events, charts);
    EXPECT_LT(charts, entries);

    // The resolution's line: value, limits, since when, distance from the mean with its sign.
    const QcStanding& fwhm = StandingOf(report, "detector_resolution.fwhm_mn_ka_ev");
    ASSERT_EQ(fwhm.check->status, QcStatus::kOutside);
    ASSERT_FALSE(fwhm.outsideSince.empty());
    const QcQuantityCheck& q = *fwhm.check;
    // Only a positive distance gets an explicit '+'; otherwise the text is whatever Fixed writes.
    const std::string sigmas =
        (*q.sigmasFromMean > 0 ? "+" : "") + xray::Fixed(*q.sigmasFromMean, 1);
    // Built from the same check values with one decimal, so the comparison is exact. The non-ASCII
    // letters are written as UTF-8 byte escapes, as the page holds them.
    EXPECT_THAT(page,
                HasSubstr("<li>Mn K\xCE\xB1 FWHM (doublet fit, ISO 15632 style): " +
                          xray::Fixed(*q.value, 1) + " eV, outside the limits (" +
                          xray::Fixed(*q.limit->low, 1) + " to " + xray::Fixed(*q.limit->high, 1) +
                          " eV) since " + TimeText(fwhm.outsideSince) + ", " + sigmas +
                          " \xCF\x83 from the mean"));
    // The same standing appears as a table cell. The sigma distance cell carries the same signed
    // text.
    EXPECT_THAT(page, HasSubstr(">outside since " + TimeText(fwhm.outsideSince) + "</td>"));
    EXPECT_THAT(page, HasSubstr("<td class=\"number\">" + sigmas + " \xCF\x83</td>"));
    EXPECT_THAT(page, Not(HasSubstr(" s above"))) << "sigma, not s";
    // Only the text between the Quantities and reference headings is counted. Its rows are the
    // header plus one per tracked quantity, whether or not a quantity has values.
    EXPECT_EQ(testsupport::Occurrences(page.substr(table, reference - table), "<tr>"),
              1 + QcTrackedQuantities().size())
        << "the header and a row per tracked quantity";
    EXPECT_THAT(page, HasSubstr("Limits: baseline of 6 entries, 2026-01-05 to 2026-02-16; set "
                                "2026-02-20."));

    EXPECT_THAT(page, HasSubstr("<tr><th>Entry</th><td>1</td></tr>"));
    EXPECT_THAT(page, HasSubstr("week01.msa"));
    EXPECT_THAT(page, HasSubstr("<td>1</td><td>2026-03-09 07:30:00</td><td>detector warmed up "
                                "and cooled again</td>"));
    // The one culled entry is marked in two tables, so two rows carry the class.
    EXPECT_EQ(testsupport::Occurrences(page, "<tr class=\"culled\">"), 2u)
        << "the one culled entry, in the table of entries and in that of their values";
    EXPECT_THAT(page, HasSubstr("probe current 0.6 nA, not 1 nA"));
}

// Weekly ice growing by 2 nm a week under a limit of 40 nm set by hand: within it today, and
// heading for it.
std::vector<QcEntry> RisingIce(int weeks) {
    std::vector<QcEntry> entries(weeks);
    for (int w = 0; w < weeks; ++w) {
        const CivilDate d = CivilFromDays(DaysFromCivil(2026, 1, 5) + 7 * w);
        char acquired[32];
        // Ten digits of date plus "T09:00:00" fit easily in 32 bytes.
        std::snprintf(acquired, sizeof acquired, "%04d-%02d-%02dT09:00:00", d.year, d.month, d.day);
        entries[w].id = w + 1;
        entries[w].acquired = acquired;
        entries[w].values.resize(QcTrackedQuantities().size());
        entries[w].values[QcQuantityIndex(kIce)] = QcValue{2.0 * w + (w % 2) * 0.5, 1.0, ""};
    }
    return entries;
}

TEST(QcReportPageTest, TrendsAndForecastsAreTold) {
    // Only an upper limit, 40 nm, as the page's "at most 40.0 nm" shows. Setting setAt gives the
    // page its "set by hand" line rather than a baseline.
    QcLimit limit = SetLimit(kIce, std::nullopt, 40.0);
    limit.setAt = "2026-03-01T10:00:00Z";
    // Ten weeks end at 18.5 nm (week 9: 18 + 0.5). That is still within the 40 nm limit, but the
    // fitted slope reaches the limit, so the trend has a limit day.
    const QcReport report = MakeQcReport("EDS-2", RisingIce(10), {limit});
    const QcTrend& trend = StandingOf(report, kIce).trend;
    ASSERT_TRUE(trend.limitDay.has_value());
    const std::string page = WriteQcReportPage(report);
    EXPECT_THAT(page, HasSubstr("Within control limits: all 1 checked quantities."));
    // The slope and its error are written per 30 days, in the same ValueWithError form in the list
    // and in the table cell. The quantity's label carries an apostrophe, escaped as &#39;.
    EXPECT_THAT(page, HasSubstr("<p>Heading for a limit:</p>\n<ul>\n<li>At its present rate (" +
                                ValueWithError(*trend.slope, *trend.slopeError) +
                                " nm per 30 days), Ice layer, less the reference&#39;s reaches "
                                "its upper limit around " +
                                trend.LimitDate() + ".</li>"));
    EXPECT_THAT(page, HasSubstr("at most 40.0 nm"));
    EXPECT_THAT(page, HasSubstr("Limits: set by hand 2026-03-01."));
    EXPECT_THAT(page, HasSubstr(ValueWithError(*trend.slope, *trend.slopeError) +
                                " nm<span class=\"note\">upper limit around " + trend.LimitDate() +
                                "</span>"));
    EXPECT_THAT(page, HasSubstr("<h2>Service events</h2>\n<p>None recorded.</p>"));

    // Three entries are too few for a trend, while ten give one. Without a trend there is no
    // forecast.
    const std::string few = WriteQcReportPage(MakeQcReport("EDS-2", RisingIce(3), {limit}));
    EXPECT_THAT(few, HasSubstr("too few entries for a trend (3 entries)"));
    EXPECT_THAT(few, Not(HasSubstr("Heading for a limit")));
}

// No limits, no check; the check is of the latest entry not culled; an evaluation that failed
// there is an alarm that names its reason.
TEST(QcReportPageTest, ChecksTheLatestKeptEntry) {
    // The first entry holds 100 and is kept. The second is later and culled, holding 150, which
    // would be outside 90–110. No limits means no check at all.
    const size_t pb = QcQuantityIndex("total_pb.value");
    std::vector<QcEntry> entries(2);
    for (size_t k = 0; k < entries.size(); ++k) {
        entries[k].id = static_cast<int64_t>(k + 1);
        entries[k].acquired = k == 0 ? "2026-02-02T10:00:00" : "2026-02-09T10:00:00";
        entries[k].values.resize(QcTrackedQuantities().size());
        entries[k].values[pb].value = 100.0;
    }
    entries[1].culled = true;
    entries[1].values[pb].value = 150.0;
    EXPECT_THAT(WriteQcReportPage(MakeQcReport("EDS-2", entries, {})), HasSubstr("No check yet."));

    const std::vector<QcLimit> limits = {SetLimit("total_pb.value", 90, 110)};
    const QcReport report = MakeQcReport("EDS-2", entries, limits);
    ASSERT_TRUE(report.check.has_value());
    // The check is of entry 1, the latest that is not culled. The culled 150 therefore does not
    // put the detector outside.
    EXPECT_EQ(report.check->entry, 1);
    ASSERT_EQ(report.charts.size(), 1u) << "only the total P/B has values";
    ASSERT_EQ(report.standings.size(), 1u) << "nor limits: the others have no row";
    std::string page = WriteQcReportPage(report);
    EXPECT_THAT(page, HasSubstr("Within control limits: all 1 checked quantities."));
    EXPECT_THAT(page, Not(HasSubstr("Outside control limits")));

    // An evaluation that failed has no value, only its reason. It becomes an alarm named both in
    // the verdict list and in the table cell.
    entries[0].values[pb].value.reset();
    entries[0].values[pb].failure = "the spectrum has no counts";
    page = WriteQcReportPage(MakeQcReport("EDS-2", entries, limits));
    EXPECT_THAT(page, HasSubstr("<li>Total P/B: the spectrum has no counts</li>"));
    EXPECT_THAT(page, HasSubstr(">outside: the spectrum has no counts</td>"));
}

TEST(QcFacilityTest, EachDetectorIsSummarizedAsOfToday) {
    // The facility page's overview column follows this quantity, the ice layer.
    ASSERT_NE(OverviewQuantity(), nullptr);
    EXPECT_EQ(OverviewQuantity()->name, kIce);

    const QcReport drifting = testsupport::SimulatedQcReport("EDS-1");
    const std::string latest = drifting.entries.back().acquired;
    ASSERT_EQ(latest, "2026-04-20T09:50:00");
    QcDetectorSummary s = SummarizeDetector(drifting, "2026-04-26T08:00:00");
    EXPECT_EQ(s.detector, "EDS-1");
    EXPECT_EQ(s.latest, latest);
    EXPECT_EQ(s.verdict, QcVerdict::kOutside);
    EXPECT_THAT(s.outside, ::testing::Contains("detector_resolution.fwhm_mn_ka_ev"));
    ASSERT_TRUE(s.overviewTrend.has_value());
    EXPECT_EQ(s.overviewTrend->quantity, kIce);
    // From the latest entry to the given time is five days and about 22 hours, which counts as 5:
    // days are whole and cut down, not rounded.
    EXPECT_EQ(s.daysSinceLatest, 5);
    EXPECT_FALSE(s.overdue);
    // Thirty days and ten minutes are overdue, while thirty days less fifty minutes are not. The
    // threshold is 30 whole days.
    EXPECT_TRUE(SummarizeDetector(drifting, "2026-05-20T10:00:00").overdue) << "30 days and more";
    EXPECT_FALSE(SummarizeDetector(drifting, "2026-05-20T09:00:00").overdue) << "not quite 30";
    // A latest entry a little after the given time counts as 0 days, not a negative number.
    EXPECT_EQ(SummarizeDetector(drifting, "2026-04-20T08:00:00").daysSinceLatest, 0)
        << "acquired later today by a clock a little ahead";

    EXPECT_EQ(SummarizeDetector(MakeQcReport("EDS-2", RisingIce(4), {}), "2026-02-01").verdict,
              QcVerdict::kNoLimits);
    // With no entries there is no latest entry to count days from.
    const QcDetectorSummary empty = SummarizeDetector(MakeQcReport("EDS-3", {}, {}), "2026-02-01");
    EXPECT_EQ(empty.verdict, QcVerdict::kNoEntries);
    EXPECT_FALSE(empty.daysSinceLatest.has_value());
}

TEST(QcFacilityPageTest, ARowPerDetectorLinksToItsSection) {
    QcLimit limit = SetLimit(kIce, std::nullopt, 40.0);
    const std::vector<QcReport> reports = {testsupport::SimulatedQcReport(kHostile),
                                           MakeQcReport("EDS-2", RisingIce(10), {limit}),
                                           MakeQcReport("EDS-3", RisingIce(3), {})};
    // Three reports: the drifting one under the hostile name, EDS-2 with rising ice under a 40 nm
    // limit, and EDS-3 with three entries and no limits.
    const std::string page = WriteQcFacilityPage(reports, "2026-04-26T08:00:00");
    EXPECT_THAT(page, Not(HasSubstr("<script")));
    EXPECT_THAT(page, Not(HasSubstr("O'Brien")));
    EXPECT_THAT(testsupport::ExternalReferences(page), IsEmpty());
    EXPECT_THAT(page, HasSubstr("<h1>Detector QC: all detectors</h1>"));
    EXPECT_THAT(page, HasSubstr("3 detectors, as of 2026-04-26 08:00:00"));
    for (int k = 1; k <= 3; ++k) {
        const std::string id = "detector-" + std::to_string(k);
        // Detectors are numbered in the order given. Each row's link comes before the section it
        // points to.
        EXPECT_LT(At(page, "<a href=\"#" + id + "\">"), At(page, "id=\"" + id + "\""));
    }
    EXPECT_THAT(page, HasSubstr("<a href=\"#detector-1\">&lt;script&gt;alert"));
    EXPECT_THAT(page, HasSubstr("<h2>&lt;script&gt;alert"));
    EXPECT_THAT(page, HasSubstr("<td class=\"outside\">outside limits</td>"));
    EXPECT_THAT(page, HasSubstr("<td>within limits</td>"));
    EXPECT_THAT(page, HasSubstr("<td>no limits set</td>"));
    EXPECT_THAT(page, HasSubstr("<td class=\"number\">5 days</td>"));
    // EDS-2's latest entry is week 9 and EDS-3's is week 2, 49 days older. That is why their ages
    // are 47 and 96 days, both past the 30-day mark.
    EXPECT_THAT(page, HasSubstr(">47 days: overdue</td>")) << "EDS-2's latest: 2026-03-09";
    EXPECT_THAT(page, HasSubstr(">96 days: overdue</td>")) << "EDS-3's latest: 2026-01-19";
    EXPECT_THAT(page, HasSubstr("<th class=\"number\">Ice layer, less the reference&#39;s (nm "
                                "per 30 days)</th>"));
    // Charts only of what lies outside or heads for a limit: the drifting resolutions of the
    // first detector, EDS-2's ice; none of EDS-3's.
    size_t notable = 0;
    // Counts the first detector's standings that are outside or heading for a limit. The +1 is
    // EDS-2's ice, which heads for its 40 nm limit. EDS-3 has neither and gets the sentence below
    // instead of charts.
    for (const QcStanding& s : reports[0].standings)
        notable += (s.check && s.check->status == QcStatus::kOutside) || s.trend.limitDay ? 1 : 0;
    EXPECT_EQ(testsupport::Occurrences(page, "<svg "), notable + 1);
    EXPECT_THAT(page, HasSubstr("No quantity lies outside its limits or is heading for one."));
    EXPECT_EQ(testsupport::Occurrences(page, "<section class=\"detector\""), 3u);

    // An empty list of reports still makes a page, with a sentence in place of the table.
    EXPECT_THAT(WriteQcFacilityPage({}, "2026-04-20T08:00:00"),
                HasSubstr("<p>No detector has entries yet.</p>"));
}

}  // namespace
}  // namespace xrayutils
