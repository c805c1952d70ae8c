// ControlChartLayout: where everything of a control chart goes, computed before anything is
// drawn and without PLplot, so that ControlChart.cpp only draws and the rules can be tested
// on plain numbers.
//
// Axes come from the entries that count (not culled): a culled entry, or one far off the rest
// (beyond three interquartile spreads of the counted values and beyond the limits, alone:
// entries in a row out there are a drift and set the axis), sets no axis; it is drawn at the
// edge as an off-scale marker that carries its value. The day axis
// is shared by every chart of a page and reaches out to a forecast crossing not too far
// ahead. Very small or very large values are drawn in a power of 10 that the axis title
// names, so that PLplot never writes its own factor beside the axis. Labels of lines at
// nearly the same height are spread so that none overlaps another. Sizes are in text
// heights, so a chart reads alike at every size. Nothing here throws but
// std::invalid_argument, for an acquisition time that is not ISO 8601.
#ifndef XRAY_REPORT_CONTROLCHARTLAYOUT_H
#define XRAY_REPORT_CONTROLCHARTLAYOUT_H

#include <string>
#include <vector>

#include "report/PlotStyle.h"
#include "report/QcPictureData.h"

namespace xrayutils {

// A labelled tick of the date axis, at a whole hour, day, week (Mondays), month or year.
// Every label carries the year: "2026-01-05", "2026-03", "2026", "2026-01-05 09:00".
struct DateTick {
    double day = 0.0;  // days since the epoch
    std::string label;
};

// The ticks within [firstDay, lastDay] at the finest whole step that gives at most `maxTicks`
// labels of a date's width ("2026-01-05"); labels with a time of day are wider and count as
// 1.6 each. REQUIRES: firstDay < lastDay, maxTicks >= 2.
std::vector<DateTick> DateTicks(double firstDay, double lastDay, int maxTicks);

struct AxisRange {
    double low = 0.0;
    double high = 1.0;
};

// The day axis of charts drawn together: the entries that count (all entries when none
// does), reaching out to a significant trend's forecast crossing when that lies less than
// half the entries' span (and at least 30 days) past the latest, padded a little.
AxisRange DayAxis(const std::vector<ControlSeries>& charts);

enum class OffScale { kNone, kLeft, kRight, kAbove, kBelow };

// Where a point is drawn, in the chart's drawn units (values divided by the axis's power of
// 10); an off-scale point sits at the edge it lies beyond.
struct PlacedPoint {
    double day = 0.0;
    double value = 0.0;
    double low = 0.0, high = 0.0;  // its error bar
    OffScale offScale = OffScale::kNone;
    bool outside = false;  // outside the limits
    bool culled = false;
};

struct ChartFrame {
    AxisRange days;
    AxisRange values;                 // in drawn units
    int exponent = 0;                 // values are drawn divided by 10^exponent
    std::vector<PlacedPoint> points;  // one per series point, in its order
};

// The chart's frame under the shared day axis.
ChartFrame FrameChart(const ControlSeries& series, const AxisRange& days);

// "Ice layer, less the reference's (nm)", "Solid angle (10⁻⁶ sr)".
std::string AxisTitle(const xray::NumberInfo& info, int exponent);

// Label positions (their bottoms, in any unit) as near as may be to `wanted`, none closer than
// `height` to another, none above `top`. Keeps the order of `wanted`.
std::vector<double> SpreadLabels(const std::vector<double>& wanted, double height, double top);

// The page of stacked charts, in PLplot's normalised device coordinates (0 to 1 across and up).
struct ChartPage {
    double titleY = 0.0;             // the title's middle
    std::vector<double> legendRows;  // each legend row's middle
    std::vector<PlotArea> panels;    // top to bottom
    double left = 0.0, right = 1.0;  // of the panels
};

// Lays out `count` charts on a page `width` x `height` pixels whose text is `text` pixels
// high, under a legend of `legendRows` rows: each panel's title stands clear of the dates of
// the panel above it.
ChartPage LayOutChartPage(size_t count, double width, double height, double text, int legendRows);

// The size of a page of `count` stacked charts at the default width, each 300 pixels high.
PictureSize ControlChartSize(size_t count);

// What the legend shows: only what the charts draw.
enum class LegendItem {
    kWithin,
    kOutside,
    kCulled,
    kOffScale,
    kMean,
    kLimits,
    kTrend,
    kForecast,
    kEvent
};
std::vector<LegendItem> LegendItems(const std::vector<ControlSeries>& charts,
                                    const std::vector<ChartFrame>& frames);
const char* LegendText(LegendItem item);

// How wide the legend's symbol of an item is, and the item with its text and the gap after
// it, in text heights.
constexpr double LegendSymbolWidth() {
    return 2.2;
}
double LegendWidth(LegendItem item);

// The legend's rows: items in order, a row holding as many as fit `widthInTexts` text heights.
std::vector<std::vector<LegendItem>> LegendRows(const std::vector<LegendItem>& items,
                                                double widthInTexts);

}  // namespace xrayutils

#endif  // XRAY_REPORT_CONTROLCHARTLAYOUT_H
