// Control charts: dates read and ticked with their years; axes from the entries that count,
// the others at the edge with their values; labels that never overlap; the trend, forecast
// and events; and the SVG holding every entry as the marker of its kind where its time and
// value put it, at every size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "report/ControlChart.h"
#include "report/PlotStyle.h"
#include "tests/report/PictureFiles.h"
#include "tests/report/SimulatedQcHistory.h"

namespace xrayutils {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Pictures go to the system temp directory; a reused name such as sizes.svg is overwritten by each
// draw.
std::string PathFor(const std::string& name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// Drawn writes the charts as an SVG file, then reads that file back and parses it, so every check
// sees what was actually written.
testsupport::SvgContent Drawn(const std::vector<ControlSeries>& charts, const std::string& name,
                              PictureSize size) {
    const std::string path = PathFor(name);
    DrawControlCharts(charts, "EDS-1", path, PictureFormat::kSvg, size);
    return testsupport::ReadSvg(testsupport::ReadBinaryFile(path));
}

// Marker kinds are told apart by vertex count: 21 for circles, 5 for diamonds, 4 for triangles.
// Drawing order is kept, so legend markers come before entry markers.
std::vector<testsupport::SvgPolygon> MarkersOf(const testsupport::SvgContent& svg,
                                               size_t vertices) {
    std::vector<testsupport::SvgPolygon> markers;
    for (const auto& polygon : svg.polygons)
        if (polygon.vertices == vertices)
            markers.push_back(polygon);
    return markers;
}

// Returns the first text whose characters match exactly, or nullptr; the pointer points into svg,
// which must outlive it.
const testsupport::SvgText* TextOf(const testsupport::SvgContent& svg, const std::string& text) {
    const auto found = std::find_if(svg.texts.begin(), svg.texts.end(),
                                    [&](const auto& t) { return t.characters == text; });
    return found == svg.texts.end() ? nullptr : &*found;
}

TEST(DateAxisTest, TicksFallOnWholeDatesAtAFittingStepAndCarryTheYear) {
    // Fourteen weeks: weekly ticks are too many for 8, fortnightly ones on Mondays are not.
    const double first = DaysSinceEpoch("2026-01-05"), last = DaysSinceEpoch("2026-04-13");
    // From 2026-01-05 to 2026-04-13 is 98 days: weekly ticks would be 15, over the limit of 8,
    // while a 14-day step gives exactly 8.
    const std::vector<DateTick> weeks = DateTicks(first, last, 8);
    ASSERT_GE(weeks.size(), 2u);
    EXPECT_LE(weeks.size(), 8u);
    EXPECT_EQ(weeks[0].label, "2026-01-05");
    EXPECT_EQ(weeks[1].day - weeks[0].day, 14.0);
    // Two years: month ticks on the first of the month.
    const std::vector<DateTick> months =
        DateTicks(DaysSinceEpoch("2024-01-10"), DaysSinceEpoch("2026-01-10"), 10);
    ASSERT_GE(months.size(), 2u);
    EXPECT_LE(months.size(), 10u);
    // Twenty-four months in at most 10 ticks needs a step of at least three months, so the first
    // tick is April, labelled without its day.
    EXPECT_EQ(months[0].label, "2024-04");
    EXPECT_EQ(months[0].day, DaysSinceEpoch("2024-04-01"));
    // Half a day: hours, each with its date, fewer as their labels are wider.
    const std::vector<DateTick> hours =
        DateTicks(DaysSinceEpoch("2026-01-05T08:10"), DaysSinceEpoch("2026-01-05T20:00"), 8);
    ASSERT_FALSE(hours.empty());
    // The first whole hour after 08:10 is 09:00; each hour label carries its date, so fewer fit
    // than the 8 allowed.
    EXPECT_EQ(hours[0].label, "2026-01-05 09:00");
    EXPECT_LE(hours.size(), 5u);
}

// A year of weekly entries about 130 with limits 128 to 134; a culled entry from years before
// at 151, and one week of it a glitch at 200 that counts.
ControlSeries YearWithStrays() {
    ControlSeries s;
    s.quantity = "detector_resolution.fwhm_mn_ka_ev";
    s.limits = SetLimit(s.quantity, 128.0, 134.0);
    // The 2023 entry is culled, so it should count for no axis, yet it still has to be drawn.
    s.points.push_back({1, "2023-03-01T09:00:00", 151.0, 0.3, true});
    for (int week = 0; week < 52; ++week) {
        // Fifty-two steps of 7 days from 2025-01-06 end on 2025-12-29, the last entry used by the
        // forecast test.
        const CivilDate d = CivilFromDays(DaysFromCivil(2025, 1, 6) + 7 * week);
        char acquired[32];
        std::snprintf(acquired, sizeof acquired, "%04d-%02d-%02dT09:00:00", d.year, d.month, d.day);
        // (week*7)%5 - 2 runs from -2 to 2, so the ordinary values stay within 129.5 to 130.5,
        // inside the limits; only week 20 jumps to 200.
        const double value = week == 20 ? 200.0 : 130.0 + 0.5 * ((week * 7) % 5 - 2) / 2;
        // Ids start at 2 after the culled entry, so week w sits at points[w + 1]: the glitch of
        // week 20 is points[21].
        s.points.push_back({week + 2, acquired, value, 0.3, false});
    }
    return s;
}

TEST(ChartLayoutTest, AxesComeFromTheEntriesThatCount) {
    const ControlSeries series = YearWithStrays();
    // Only entries that count set the day axis, so it spans 2025 and not back to 2023.
    const AxisRange days = DayAxis({series});
    EXPECT_GT(days.low, DaysSinceEpoch("2024-12-15")) << "the culled entry of 2023 sets no axis";
    EXPECT_LT(days.high, DaysSinceEpoch("2026-01-15"));
    // The value axis covers the limits and the counting entries; the glitch at 200 is left out.
    const ChartFrame frame = FrameChart(series, days);
    EXPECT_LT(frame.values.high, 140.0) << "the glitch at 200 sets no axis";
    EXPECT_GT(frame.values.high, 134.0) << "the limits do";
    EXPECT_LT(frame.values.low, 128.0);
    EXPECT_EQ(frame.exponent, 0);
    ASSERT_EQ(frame.points.size(), series.points.size());
    // Entries off the axes are clamped to the edge they pass: the 2023 entry to the left day edge,
    // the glitch to the top value edge.
    EXPECT_EQ(frame.points[0].offScale, OffScale::kAbove);
    EXPECT_EQ(frame.points[0].day, days.low) << "at the left edge, its date given";
    EXPECT_EQ(frame.points[21].offScale, OffScale::kAbove);
    EXPECT_EQ(frame.points[21].value, frame.values.high);
    for (size_t k = 1; k < frame.points.size(); ++k)
        EXPECT_EQ(frame.points[k].offScale, k == 21 ? OffScale::kAbove : OffScale::kNone) << k;

    // Culled, a stray within the axes is drawn where it lies; one old entry that counts
    // widens the day axis to its date.
    ControlSeries old = series;
    // Unculled and inside the limits, the old entry now counts, so the day axis must reach back to
    // 2023.
    old.points[0].culled = false;
    old.points[0].value = 130.0;
    EXPECT_LT(DayAxis({old}).low, DaysSinceEpoch("2023-03-01"));
}

TEST(ChartLayoutTest, AForecastCrossingNotFarAheadWidensTheDayAxis) {
    ControlSeries series = YearWithStrays();
    QcTrend trend;
    trend.slope = 1.0;
    trend.slopeError = 0.1;
    const double last = DaysSinceEpoch("2025-12-29T09:00:00");
    // A crossing forecast 40 days past the last entry must pull the day axis out to it; one 1000
    // days ahead must not stretch the axis.
    trend.limitDay = last + 40;
    series.trend = trend;
    EXPECT_GT(DayAxis({series}).high, last + 40);
    series.trend->limitDay = last + 1000;
    EXPECT_LT(DayAxis({series}).high, last + 30) << "three years ahead: the dashed line runs out";
}

TEST(ChartLayoutTest, TinyAndHugeValuesAreDrawnInAPowerOfTenTheTitleNames) {
    ControlSeries series;
    series.quantity = "solid_angle_sr.value";
    series.points = {{1, "2026-01-05T09:00:00", 1.20e-6, 1e-8, false},
                     {2, "2026-01-12T09:00:00", 1.25e-6, 1e-8, false}};
    const ChartFrame frame = FrameChart(series, DayAxis({series}));
    // 1.25e-6 is drawn as 1.25 in units of 10^-6. 2.5e7 takes exponent 6 rather than 7, so it is
    // drawn as 25, and 0.12 keeps exponent 0.
    EXPECT_EQ(frame.exponent, -6);
    EXPECT_NEAR(frame.points[1].value, 1.25, 1e-12);
    // The exponent goes into the title as superscript minus and digit characters after the 10.
    EXPECT_EQ(AxisTitle(DescribeQuantity(series.quantity), frame.exponent),
              "Collection solid angle (10\u207B\u2076 sr)");
    series.points[0].value = series.points[1].value = 2.5e7;
    EXPECT_EQ(FrameChart(series, DayAxis({series})).exponent, 6);
    series.points[0].value = series.points[1].value = 0.12;
    EXPECT_EQ(FrameChart(series, DayAxis({series})).exponent, 0);
    EXPECT_EQ(AxisTitle(DescribeQuantity("total_pb.value"), 3), "Total P/B (10\u00B3)");
}

// SpreadLabels(positions, gap, top) keeps labels at least gap apart and in their order, none above
// top. For 10.2, 10.0, 9.9 the lowest stays, and the others are pushed to 10.9 and 11.9.
TEST(ChartLayoutTest, LabelsAreSpreadApartInOrderAndBelowTheTop) {
    EXPECT_EQ(SpreadLabels({5.0, 20.0}, 1.0, 100.0), (std::vector<double>{5.0, 20.0}))
        << "apart already";
    const std::vector<double> close = SpreadLabels({10.2, 10.0, 9.9}, 1.0, 100.0);
    EXPECT_DOUBLE_EQ(close[2], 9.9);
    EXPECT_DOUBLE_EQ(close[1], 10.9);
    EXPECT_DOUBLE_EQ(close[0], 11.9);
    // 99.8 is clamped to the top at 100, which pushes 99.5 down to 99.0.
    const std::vector<double> top = SpreadLabels({99.5, 99.8}, 1.0, 100.0);
    EXPECT_DOUBLE_EQ(top[1], 100.0);
    EXPECT_DOUBLE_EQ(top[0], 99.0);
}

TEST(ChartLayoutTest, TheLegendShowsOnlyWhatIsDrawn) {
    const ControlSeries series = YearWithStrays();
    const std::vector<ChartFrame> frames = {FrameChart(series, DayAxis({series}))};
    EXPECT_EQ(
        LegendItems({series}, frames),
        (std::vector<LegendItem>{LegendItem::kWithin, LegendItem::kOffScale, LegendItem::kLimits}))
        << "limits set by hand have no mean; both strays are off scale";
    ControlSeries trended = series;
    trended.trend = QcTrend();
    trended.trend->slope = 0.1;
    trended.trend->slopeError = 0.1;
    QcEvent event;
    event.at = "2025-06-02T00:00:00";
    trended.events = {event};
    // A slope of 0.1 with an error of 0.1 is within two sigma of zero, so there is a trend line
    // but no forecast.
    EXPECT_THAT(LegendItems({trended}, frames),
                AllOf(Contains(LegendItem::kTrend), Contains(LegendItem::kEvent),
                      Not(Contains(LegendItem::kForecast))))
        << "a slope within 2 sigma of zero has no forecast";
    const std::vector<LegendItem> items = LegendItems({trended}, frames);
    // LegendRows wraps items into rows of at most the given width; a huge width gives one row, and
    // a row may be wider only if it holds a single item.
    EXPECT_EQ(LegendRows(items, 1e9).size(), 1u);
    const std::vector<std::vector<LegendItem>> rows = LegendRows(items, 20);
    EXPECT_GT(rows.size(), 1u);
    for (const std::vector<LegendItem>& row : rows) {
        double width = 0;
        for (const LegendItem item : row)
            width += LegendWidth(item);
        EXPECT_TRUE(row.size() == 1 || width <= 20) << width;
    }
}

// Entries at known times and values, each kind of marker at least once.
ControlSeries KnownSeries() {
    ControlSeries s;
    s.quantity = "detector_resolution.fwhm_mn_ka_ev";
    s.limits = SetLimit(s.quantity, 128.0, 134.0);
    // A baseline source with a mean and s makes the chart draw a mean line, which the label checks
    // below rely on.
    s.limits->source = "baseline";  // with a mean, as limits from a baseline have
    s.limits->mean = 131.0;
    s.limits->s = 1.0;
    s.points = {
        {1, "2026-01-05T09:00:00", 130.0, 0.5, false},
        {2, "2026-01-12T09:00:00", 131.5, 0.5, false},
        {3, "2026-01-19T09:00:00", 136.0, 0.5, true},   // culled, outside
        {4, "2026-01-26T09:00:00", 129.0, 0.0, true},   // culled, within
        {5, "2026-02-09T09:00:00", 135.5, 0.8, false},  // outside
        {6, "2026-02-16T09:00:00", 132.0, 0.5, false},
    };
    return s;
}

TEST(ControlChartTest, SvgHoldsEveryEntryAsTheMarkerOfItsKind) {
    const ControlSeries series = KnownSeries();
    const testsupport::SvgContent svg = Drawn({series}, "known-chart.svg", ControlChartSize(1));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    // Markers, in drawing order: the legend's three, then the six entries.
    std::vector<testsupport::SvgPolygon> markers;
    // Only circles (21 vertices) and diamonds (5) are collected: three from the legend, then one
    // for each of the six entries, since none is off scale.
    for (const auto& polygon : svg.polygons)
        if (polygon.vertices == 21 || polygon.vertices == 5)
            markers.push_back(polygon);
    ASSERT_EQ(markers.size(), 3 + series.points.size());
    const std::string within = HexColour(kDataColour), alarm = HexColour(kAlarmColour),
                      paper = HexColour(kPaperColour);
    const char* const expected[] = {"within", "within", "hollow", "hollow", "outside", "within"};
    for (size_t k = 0; k < series.points.size(); ++k) {
        const testsupport::SvgPolygon& m = markers[3 + k];
        // The kind is read from the fill: paper colour for hollow, the data colour for within, the
        // alarm colour for outside. Any other fill is kept raw, so a mismatch message names it.
        const std::string kind = m.fill == paper    ? "hollow"
                                 : m.fill == within ? "within"
                                 : m.fill == alarm  ? "outside"
                                                    : m.fill;
        EXPECT_EQ(kind, expected[k]) << "entry " << series.points[k].entryId;
        EXPECT_EQ(m.vertices, kind == "outside" ? 5u : 21u)
            << "outside limits is a diamond, within or culled a circle";
    }
    // The legend shows each marker as drawn: the culled entries' hollow circle.
    EXPECT_EQ(markers[2].fill, paper);
    EXPECT_EQ(markers[2].vertices, 21u);
    // Places: an affine image of (day, value).
    const auto& p = series.points;
    const double d0 = DaysSinceEpoch(p[0].acquired), d5 = DaysSinceEpoch(p[5].acquired);
    // The scales are taken from the first and last entries, markers 3 and 8; every other marker
    // must then lie on the same linear map within 0.05.
    const double sx = (markers[8].x - markers[3].x) / (d5 - d0);
    const double sy = (markers[8].y - markers[3].y) / (p[5].value - p[0].value);
    EXPECT_GT(sx, 0);
    EXPECT_GT(sy, 0);
    for (size_t k = 0; k < p.size(); ++k) {
        EXPECT_NEAR(markers[3 + k].x, markers[3].x + sx * (DaysSinceEpoch(p[k].acquired) - d0),
                    0.05)
            << k;
        EXPECT_NEAR(markers[3 + k].y, markers[3].y + sy * (p[k].value - p[0].value), 0.05) << k;
    }
    // Each line's label sits just above it, its descenders clear of the line's stroke.
    const std::pair<const char*, double> lines[] = {
        {"upper limit 134.00", 134.0}, {"mean 131.00", 131.0}, {"lower limit 128.00", 128.0}};
    for (const auto& [label, level] : lines) {
        const testsupport::SvgText* text = TextOf(svg, label);
        ASSERT_NE(text, nullptr) << label;
        // Each line's place comes from the same map. The label's baseline must clear the line by
        // 0.6 plus 0.24 of the font size on the side of higher values, and stay within one font
        // size of it.
        const double lineY = markers[3].y + sy * (level - p[0].value);
        EXPECT_GT(text->baseline, lineY + 0.6 + 0.24 * text->fontSize)
            << label << ": struck through";
        EXPECT_LT(text->baseline, lineY + text->fontSize) << label << ": far from its line";
    }
    EXPECT_THAT(svg.text, HasSubstr(DescribeQuantity(series.quantity).label + " (eV)"));
    EXPECT_THAT(svg.text, HasSubstr("2026-01-05"));
}

// Close limits put their labels above one another, never over one another.
TEST(ControlChartTest, LabelsOfCloseLinesDoNotOverlap) {
    ControlSeries series = KnownSeries();
    // These limits put all three lines within 0.2 of each other, so their labels must be pushed at
    // least a font size apart, in order upper, mean, lower.
    series.limits->low = 130.9;
    series.limits->high = 131.1;
    const testsupport::SvgContent svg = Drawn({series}, "close-limits.svg", ControlChartSize(1));
    const testsupport::SvgText* upper = TextOf(svg, "upper limit 131.10");
    const testsupport::SvgText* mean = TextOf(svg, "mean 131.00");
    const testsupport::SvgText* lower = TextOf(svg, "lower limit 130.90");
    ASSERT_TRUE(upper && mean && lower) << svg.text;
    EXPECT_GE(upper->baseline - mean->baseline, mean->fontSize);
    EXPECT_GE(mean->baseline - lower->baseline, mean->fontSize);
    EXPECT_THAT(testsupport::OverlappingTexts(svg), IsEmpty());
}

TEST(ControlChartTest, StrayEntriesSitAtTheEdgeWithTheirValuesAndTheYearFillsTheWidth) {
    const ControlSeries series = YearWithStrays();
    const testsupport::SvgContent svg = Drawn({series}, "strays.svg", ControlChartSize(1));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    // Triangles (4 vertices) mark off-scale entries: one in the legend, plus the culled 2023 entry
    // and the glitch.
    EXPECT_EQ(MarkersOf(svg, 4).size(), 1u + 2u) << "the legend's triangle and the two strays'";
    // An off-scale entry clamped to the day edge shows its date with its value; one clamped to the
    // value edge shows its value only.
    EXPECT_NE(TextOf(svg, "151.0 on 2023-03-01"), nullptr) << svg.text;
    EXPECT_NE(TextOf(svg, "200.0"), nullptr) << svg.text;
    std::vector<double> x;
    for (const auto& m : MarkersOf(svg, 21))
        x.push_back(m.x);
    ASSERT_GE(x.size(), 51u);
    // The circles are the legend's and then the 51 ordinary weeks. Their spread is compared with
    // the right-most polyline x to show that the year fills the width.
    const double span = *std::max_element(x.begin(), x.end()) - x[1];  // x[0] is the legend's
    double right = 0.0;
    for (const auto& line : svg.polylines)
        for (const double v : line.x)
            right = std::max(right, v);
    EXPECT_GT(span, 0.75 * right) << "a year across the chart, not a sliver";
}

// A trend that reaches a one-sided upper limit: the line, its dashed forecast ending at a ring
// on the limit, the date in the title line; an event as a labelled vertical line.
TEST(ControlChartTest, TrendForecastAndEventsAreDrawnAndOneSidedLimitsOnTheirSideOnly) {
    ControlSeries series;
    series.quantity = "contamination.ice_nm";
    // nullopt for the low side makes the limit one-sided, so only an upper line and label may
    // appear.
    series.limits = SetLimit(series.quantity, std::nullopt, 30.0);
    std::vector<QcEntry> entries;
    for (int week = 0; week < 12; ++week) {
        const CivilDate d = CivilFromDays(DaysFromCivil(2026, 1, 5) + 7 * week);
        char acquired[32];
        std::snprintf(acquired, sizeof acquired, "%04d-%02d-%02dT09:00:00", d.year, d.month, d.day);
        // Ice rises by 2.4 a week, with a wobble of -0.8, 0 or +0.8 from week % 3. Week 11 reaches
        // 27.2, still under 30, so the crossing lies ahead as a forecast.
        const double ice = 2.4 * week + (week % 3 - 1) * 0.8;
        series.points.push_back({week + 1, acquired, ice, 1.0, false});
        QcEntry e;
        e.acquired = acquired;
        // Each entry holds a slot for every tracked quantity, and only this quantity's slot is
        // filled; ComputeTrend picks its slot by index.
        e.values.resize(QcTrackedQuantities().size());
        e.values[QcQuantityIndex(series.quantity)] = QcValue{ice, 1.0, ""};
        entries.push_back(e);
    }
    QcEvent event;
    event.id = 2;
    event.at = "2026-02-02T12:00:00";
    event.note = "window replaced";
    series.events = {event};
    series.trend = ComputeTrend(QcQuantityIndex(series.quantity), entries, series.limits, {});
    ASSERT_TRUE(series.trend->limitDay.has_value());

    const testsupport::SvgContent svg = Drawn({series}, "trend.svg", ControlChartSize(1));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    // PLplot writes a dashed or dotted line as its dashes; the ring is one closed outline.
    std::vector<const testsupport::SvgPolyline*> segments;
    const testsupport::SvgPolyline* ring = nullptr;
    std::set<double> eventX;
    // Trend-coloured two-point lines are the dashes of the trend and forecast, and the 21-point
    // trend-coloured line is the ring. Event-coloured vertical two-point lines are event lines.
    for (const auto& line : svg.polylines) {
        if (line.stroke == HexColour(kTrendColour) && line.x.size() == 2)
            segments.push_back(&line);
        if (line.stroke == HexColour(kTrendColour) && line.x.size() == 21)
            ring = &line;
        if (line.stroke == HexColour(kEventColour) && line.x.size() == 2 && line.x[0] == line.x[1])
            eventX.insert(line.x[0]);
    }
    ASSERT_NE(ring, nullptr) << "the crossing is marked";
    double ringX = 0;
    // The ring is closed, its 21st point repeating the first, so the mean of the first 20 points
    // is its centre.
    for (size_t k = 0; k + 1 < ring->x.size(); ++k)
        ringX += ring->x[k] / 20.0;
    double reach = 0;
    for (const auto* segment : segments)
        reach = std::max(reach, std::max(segment->x[0], segment->x[1]));
    // The furthest dash must end by the ring's centre, plus 0.5 of slack, and no more than 15
    // units short of it.
    EXPECT_LE(reach, ringX + 0.5) << "the forecast ends at the crossing";
    EXPECT_GE(reach, ringX - 15) << "... within a dash of it";
    ASSERT_EQ(eventX.size(), 1u) << "one event line";
    // Circles: the legend's, the ring's fill, then the twelve weekly entries.
    const std::vector<testsupport::SvgPolygon> circles = MarkersOf(svg, 21);
    // Besides the twelve entries, the ring has a filled circle drawn after the legend's, so entry
    // k is circles[2 + k].
    ASSERT_EQ(circles.size(), 2u + 12u);
    // The event at 2026-02-02 12:00 falls between week 4's entry at 09:00 that day and week 5's.
    EXPECT_GT(*eventX.begin(), circles[2 + 4].x) << "after week 4's entry, 2026-02-02 09:00";
    EXPECT_LT(*eventX.begin(), circles[2 + 5].x);
    EXPECT_NE(TextOf(svg, "event 2: window replaced"), nullptr) << svg.text;
    // The title line names the forecast crossing date, marked with a tilde as approximate.
    EXPECT_THAT(svg.text, HasSubstr("upper limit ~" + series.trend->LimitDate()));
    EXPECT_NE(TextOf(svg, "upper limit 30.00"), nullptr);
    EXPECT_THAT(svg.text, Not(HasSubstr("lower limit"))) << "open below";
    EXPECT_THAT(svg.text, Not(HasSubstr("mean"))) << "set by hand: no mean";
}

// Every tracked quantity of a simulated history, stacked; and the resolution alone from small
// to large: no text over another, each panel's title clear of the dates above it.
TEST(ControlChartTest, NoTextOverlapsAnotherAtAnySize) {
    const QcReport report = testsupport::SimulatedQcReport("EDS-1");
    ASSERT_EQ(report.charts.size(), QcTrackedQuantities().size());
    // The sizes cover the whole stack at its own size, tall and narrow, large, default and small
    // single panels; the first chart is in every picture, so its event label must always survive.
    const std::pair<std::vector<ControlSeries>, PictureSize> pictures[] = {
        {report.charts, ControlChartSize(report.charts.size())},
        {report.charts, PictureSize{900, 2400}},
        {{report.charts[0]}, PictureSize{2400, 1600}},
        {{report.charts[0]}, ControlChartSize(1)},
        {{report.charts[0]}, PictureSize{480, 300}},
    };
    for (const auto& [charts, size] : pictures) {
        const testsupport::SvgContent svg = Drawn(charts, "sizes.svg", size);
        ASSERT_TRUE(svg.wellFormed) << svg.error;
        EXPECT_THAT(testsupport::OverlappingTexts(svg), IsEmpty())
            << size.width << "x" << size.height;
        EXPECT_THAT(svg.text, HasSubstr("event 1: detector warmed up"));
    }
    // The PNG must come out at the height ControlChartSize asks for, and eleven panels must get
    // more than 300 each.
    const std::string path = PathFor("stacked.png");
    DrawControlCharts(report.charts, "EDS-1", path, PictureFormat::kPng,
                      ControlChartSize(report.charts.size()));
    const auto png = testsupport::PngDimensions(testsupport::ReadBinaryFile(path));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->height, ControlChartSize(report.charts.size()).height);
    EXPECT_GT(ControlChartSize(11).height, 11 * 300);
}

// One entry, equal values, no limits: ranges that would be empty are widened, not refused.
TEST(ControlChartTest, DegenerateSeriesAreDrawn) {
    ControlSeries single;
    single.quantity = "fiori_pb.value";
    // A single entry with no limits, two equal entries at one time with all-zero limits, and a
    // lone culled entry all leave a range empty. They must still be drawn.
    single.points = {{1, "2026-03-01T10:00:00", 100.0, 0.0, false}};
    ControlSeries flat;
    flat.quantity = "mo_kl_ratio.value";
    flat.points = {{1, "2026-03-01T10:00:00", 0.0, 0.0, false},
                   {2, "2026-03-01T10:00:00", 0.0, 0.0, false}};
    flat.limits = QcLimit();  // low, high and mean all 0
    flat.limits->quantity = flat.quantity;
    ControlSeries culled = single;
    culled.points[0].culled = true;
    const testsupport::SvgContent svg =
        Drawn({single, flat, culled}, "degenerate.svg", ControlChartSize(3));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    // A chart without limits says so in its text rather than drawing limit lines.
    EXPECT_THAT(svg.text, HasSubstr("no control limits set"));
    EXPECT_THAT(svg.text, HasSubstr("Mo K/L ratio"));
}

TEST(ControlChartTest, UnreadableTimeIsRefusedBeforeAnyFile) {
    ControlSeries s = KnownSeries();
    s.points[2].acquired = "19 Jan 2026";
    const std::string path = PathFor("bad-time.svg");
    // The file is removed first, so the existence check proves that a refusal happens before
    // anything is written.
    std::filesystem::remove(path);
    try {
        DrawControlCharts({s}, "EDS-1", path, PictureFormat::kSvg, ControlChartSize(1));
        FAIL() << "drawn";
    } catch (const std::invalid_argument& e) {
        // The message names the unreadable time as it was given.
        EXPECT_THAT(e.what(), HasSubstr("19 Jan 2026"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    s = KnownSeries();
    QcEvent event;
    // An unreadable event time is refused the same way as an entry's.
    event.at = "soon";
    s.events = {event};
    EXPECT_THROW(DrawControlCharts({s}, "EDS-1", path, PictureFormat::kSvg, ControlChartSize(1)),
                 std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(path));
    // An empty list of charts is refused as well.
    EXPECT_THROW(DrawControlCharts({}, "EDS-1", path, PictureFormat::kSvg, ControlChartSize(1)),
                 std::invalid_argument);
}

}  // namespace
}  // namespace xrayutils
