/*
 * Computes, without drawing, where every part of a stacked control-chart page goes: date ticks,
 * axes, point positions, label heights, panel rectangles and legend rows. DayAxis runs once over
 * all charts to give the shared day range. FrameChart then builds each chart's value axis through
 * ValueAxis, which uses Fences and FarOff to leave lone far-off entries out, picks a power of 10
 * with ExponentFor, and clamps each point to the frame with Place. LegendItems reads the charts
 * and their frames together, LegendRows packs the items into rows, and LayOutChartPage turns the
 * row and chart counts into normalised page positions.
 */
#include "report/ControlChartLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "record/IsoTime.h"

namespace xrayutils {

namespace {

// Page layout in text heights.
constexpr double kTopMargin = 0.9, kTitleHalf = 0.7, kLegendPitch = 1.7, kTitleBand = 2.0,
                 kDateBand = 2.6, kPanelSpacing = 0.9, kFooter = 5.6, kLeft = 6.3, kRight = 2.0;
// Used only by ControlChartSize: the default text height, panel height and page width, in pixels.
constexpr double kDefaultText = 15.0, kDefaultPanel = 300.0, kDefaultWidth = 1000.0;
// How wide a letter of text is, in text heights: DejaVu Sans gives about 0.6, and a browser
// showing the SVG in its own sans-serif face may give more.
constexpr double kTextLetterWidth = 0.7;
// Legend text is measured at 0.8 of the text height in LegendWidth.
constexpr double kLegendScale = 0.8;
// Entries farther than this many interquartile spreads beyond the quartiles are far off.
constexpr double kFarOff = 3.0;

std::string DateText(const CivilDate& d, bool withDay) {
    char text[16];
    if (withDay)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d", d.year, d.month);
    return text;
}

// Ticks fall on whole multiples of `step` counted from `origin`; for weekly steps the origin is
// day 4, so every tick is a Monday. For example, step 7 with first 10 gives ceil(6/7) = 1, so the
// first tick is day 11, 1970-01-12.
std::vector<DateTick> DayTicks(double first, double last, double step) {
    // Weeks start on Mondays; 1970-01-05 was one.
    const double origin = step == 7 || step == 14 ? 4.0 : 0.0;
    std::vector<DateTick> ticks;
    // The 1e-9 slack keeps a tick that lies exactly on `first` or `last` despite rounding in the
    // repeated additions.
    for (double t = origin + std::ceil((first - origin) / step - 1e-9) * step; t <= last + 1e-9;
         t += step) {
        // The slack maps a sub-day tick computed as 4.9999999 to day 5, not day 4.
        const double whole = std::floor(t + 1e-9);
        std::string label = DateText(CivilFromDays(static_cast<long>(whole)), true);
        if (step < 1) {
            char time[16];
            // The day fraction times 1440 gives minutes. A tick at 0.125 past midnight gives 180,
            // so " 03:00"; lround stops 179.99 from becoming 02:59.
            const int minutes = static_cast<int>(std::lround((t - whole) * 1440));
            std::snprintf(time, sizeof time, " %02d:%02d", minutes / 60, minutes % 60);
            label += time;
        }
        ticks.push_back(DateTick{t, label});
    }
    return ticks;
}

std::vector<DateTick> MonthTicks(double first, double last, int months) {
    std::vector<DateTick> ticks;
    const CivilDate start = CivilFromDays(static_cast<long>(std::floor(first)));
    // Months are counted as year*12 + month-1, so stepping across a year needs no carry.
    int index = start.year * 12 + (start.month - 1);
    // Rounds up to a multiple of `months`, so 3-month ticks land on January, April, July and
    // October, and 12-month ticks on January. For example, 2026-02 is index 24313, which rounds up
    // to 24315, 2026-04.
    index = (index + months - 1) / months * months;
    for (;; index += months) {
        const CivilDate date{index / 12, index % 12 + 1, 1};
        const double day = static_cast<double>(DaysFromCivil(date.year, date.month, 1));
        if (day > last + 1e-9)
            break;
        // The first day of the starting month may precede `first`, so that tick is skipped.
        if (day >= first - 1e-9)
            ticks.push_back(DateTick{
                day, months % 12 == 0 ? std::to_string(date.year) : DateText(date, false)});
    }
    return ticks;
}

// Linear interpolation between sorted neighbours; the vector is taken by value, so the caller's
// order is kept. It needs at least one value. For example, {1,2,3,4} at q = 0.25 gives at = 0.75,
// so 1.75.
double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

void Include(AxisRange& range, double value) {
    range.low = std::min(range.low, value);
    range.high = std::max(range.high, value);
}

// Widens the range by whichever of low, high and mean are present.
void IncludeLimits(AxisRange& range, const std::optional<QcLimit>& limits) {
    if (!limits)
        return;
    for (const std::optional<double>& level : {limits->low, limits->high, limits->mean})
        if (level)
            Include(range, *level);
}

// The values beyond which an entry that counts may be far off: the quartiles of the counted
// values widened by kFarOff spreads (the interquartile range, at least the 1-sigma errors'
// median expressed as one), and the limits. Unbounded with fewer than four values.
AxisRange Fences(const ControlSeries& series) {
    std::vector<double> values, errors;
    for (const ChartPoint& p : series.points)
        if (!p.culled) {
            values.push_back(p.value);
            errors.push_back(std::abs(p.error));
        }
    if (values.size() < 4)
        return AxisRange{-INFINITY, INFINITY};
    const double q1 = Quantile(values, 0.25), q3 = Quantile(values, 0.75);
    // The error-based term keeps a tight cluster with large error bars from making modest
    // deviations far off. The 1e-9 term keeps the spread above zero when every counted value is
    // equal.
    const double spread =
        std::max({q3 - q1, 1.35 * Quantile(errors, 0.5), 1e-9 * std::max(1.0, std::abs(q3))});
    AxisRange fences{q1 - kFarOff * spread, q3 + kFarOff * spread};
    // Widening the fences by the limits means no entry within the limits is ever far off.
    IncludeLimits(fences, series.limits);
    return fences;
}

// +1 above the fences, -1 below, 0 between.
int Beyond(const AxisRange& fences, double value) {
    return value > fences.high ? 1 : value < fences.low ? -1 : 0;
}

// Which counted entries are far off: beyond a fence alone, their counted neighbours in time
// not beyond it. Two or more in a row beyond it are a drift, which the axes must show.
std::vector<bool> FarOff(const ControlSeries& series) {
    const AxisRange fences = Fences(series);
    std::vector<size_t> counted;
    for (size_t k = 0; k < series.points.size(); ++k)
        if (!series.points[k].culled)
            counted.push_back(k);
    std::vector<bool> far(series.points.size(), false);
    for (size_t i = 0; i < counted.size(); ++i) {
        const int side = Beyond(fences, series.points[counted[i]].value);
        const auto same = [&](size_t j) {
            return Beyond(fences, series.points[counted[j]].value) == side;
        };
        // An entry is far off only if no counted neighbour in series order sits beyond the same
        // side. Sides 0,1,0 mark the middle entry far off; 0,1,1,0 mark neither, as a drift.
        // Culled entries are skipped, so they neither count as neighbours nor break a run.
        far[counted[i]] =
            side != 0 && (i == 0 || !same(i - 1)) && (i + 1 == counted.size() || !same(i + 1));
    }
    return far;
}

// With no finite bounds, because there were no entries and no limits, it gives 0..1. A zero-width
// range is padded by 5% of its size, or at least 1e-6. Otherwise it adds 10% of the span on each
// side, so 10..20 becomes 9..21.
AxisRange Padded(AxisRange range) {
    if (!std::isfinite(range.low) || !std::isfinite(range.high))
        return AxisRange{0, 1};
    if (range.high - range.low <= 1e-12 * std::max(1.0, std::abs(range.high))) {
        const double pad = std::max(std::abs(range.high) * 0.05, 1e-6);
        return AxisRange{range.low - pad, range.high + pad};
    }
    const double pad = 0.1 * (range.high - range.low);
    return AxisRange{range.low - pad, range.high + pad};
}

bool Within(const AxisRange& range, double value) {
    return value >= range.low && value <= range.high;
}

// The value axis: the counted entries that are neither far off nor off the day axis, with
// their error bars, and the limits. All entries when none counts.
AxisRange ValueAxis(const ControlSeries& series, const AxisRange& days) {
    const std::vector<bool> far = FarOff(series);
    // Starts inverted so the first Include sets both ends.
    AxisRange range{INFINITY, -INFINITY};
    bool counted = false;
    for (const ChartPoint& p : series.points)
        counted |= !p.culled;
    for (size_t k = 0; k < series.points.size(); ++k) {
        const ChartPoint& p = series.points[k];
        // Culled entries are skipped only when some entry counts. Entries outside the shared day
        // range are skipped too, so they cannot stretch this chart's values.
        if ((counted && p.culled) || far[k] || !Within(days, DaysSinceEpoch(p.acquired)))
            continue;
        Include(range, p.value - std::abs(p.error));
        Include(range, p.value + std::abs(p.error));
    }
    IncludeLimits(range, series.limits);
    return Padded(range);
}

// The power of 10, a multiple of 3, that brings values of this size to between 0.01 and
// a million; 0 when they lie there already.
int ExponentFor(const AxisRange& range) {
    // !(largest > 0) also catches zero and NaN. For example, 4.5e-5 gives floor(log10) = -5, and
    // floor(-5/3) = -2, so the exponent is -6 and the value is drawn as 45. 2e7 gives 6, drawn as
    // 20.
    const double largest = std::max(std::abs(range.low), std::abs(range.high));
    if (!(largest > 0) || (largest >= 1e-2 && largest < 1e6))
        return 0;
    return 3 * static_cast<int>(std::floor(std::floor(std::log10(largest)) / 3.0));
}

std::string Superscript(int number) {
    static const char* const kDigits[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
                                          "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    // Builds the exponent from Unicode superscript digits, with a superscript minus for negatives,
    // so -6 becomes "⁻⁶".
    std::string text = number < 0 ? "\u207B" : "";
    for (const char digit : std::to_string(std::abs(number)))
        text += kDigits[digit - '0'];
    return text;
}

// The limit test uses the raw value. The value edges are checked before the day edges, so a point
// beyond both reports kAbove or kBelow. The point is then clamped to sit on the frame's edge,
// while its error bar stays unclamped.
PlacedPoint Place(const ChartPoint& p, const ChartFrame& frame, double scale,
                  const std::optional<QcLimit>& limits) {
    PlacedPoint placed;
    placed.day = DaysSinceEpoch(p.acquired);
    placed.value = p.value / scale;
    placed.low = (p.value - std::abs(p.error)) / scale;
    placed.high = (p.value + std::abs(p.error)) / scale;
    placed.culled = p.culled;
    placed.outside = limits && !WithinLimit(p.value, *limits);
    if (placed.value > frame.values.high)
        placed.offScale = OffScale::kAbove;
    else if (placed.value < frame.values.low)
        placed.offScale = OffScale::kBelow;
    else if (placed.day < frame.days.low)
        placed.offScale = OffScale::kLeft;
    else if (placed.day > frame.days.high)
        placed.offScale = OffScale::kRight;
    placed.value = std::clamp(placed.value, frame.values.low, frame.values.high);
    placed.day = std::clamp(placed.day, frame.days.low, frame.days.high);
    return placed;
}

}  // namespace

// Symbol, a 0.5 gap, the letters at 0.7 × 0.8 text heights each, and a 1.8 gap after. For example,
// "trend" gives 2.2 + 0.5 + 2.8 + 1.8 = 7.3.
double LegendWidth(LegendItem item) {
    return LegendSymbolWidth() + 0.5 +
           kLegendScale * kTextLetterWidth *
               static_cast<double>(std::string(LegendText(item)).size()) +
           1.8;
}

// Tries the day steps from finest to coarsest. A span of span/step steps gives at most span/step +
// 1 ticks, hence the -1. Sub-day steps are checked against the narrower budget
// floor(maxTicks/1.6). For example, with maxTicks 10 the budget is 6, so a half-day span rejects
// hourly ticks (12 steps) and takes 3-hour ticks (4 steps).
std::vector<DateTick> DateTicks(double firstDay, double lastDay, int maxTicks) {
    const double daySteps[] = {1.0 / 24, 3.0 / 24, 6.0 / 24, 12.0 / 24, 1, 2, 7, 14};
    const double timeTicks = std::max(2.0, std::floor(maxTicks / 1.6));
    for (const double step : daySteps)
        if ((lastDay - firstDay) / step <= (step < 1 ? timeTicks : maxTicks) - 1)
            return DayTicks(firstDay, lastDay, step);
    // Month lengths vary, so these ticks are generated and then counted; past ten years, century
    // ticks are the fallback.
    for (const int months : {1, 2, 3, 6, 12, 24, 60, 120}) {
        std::vector<DateTick> ticks = MonthTicks(firstDay, lastDay, months);
        if (static_cast<int>(ticks.size()) <= maxTicks)
            return ticks;
    }
    return MonthTicks(firstDay, lastDay, 1200);
}

AxisRange DayAxis(const std::vector<ControlSeries>& charts) {
    AxisRange counted{INFINITY, -INFINITY}, all{INFINITY, -INFINITY};
    for (const ControlSeries& series : charts)
        for (const ChartPoint& p : series.points) {
            const double day = DaysSinceEpoch(p.acquired);
            Include(all, day);
            if (!p.culled)
                Include(counted, day);
        }
    AxisRange days = std::isfinite(counted.low) ? counted : all;
    if (!std::isfinite(days.low))
        return AxisRange{0, 1};
    // A forecast crossing stretches the axis only if it lies past the latest entry and within half
    // the span, or within 30 days. For example, entries on days 100..300 give a reach of 100, so a
    // crossing on day 350 is included. A 4% pad, at least one day, then gives 90..360.
    const double reach = std::max(0.5 * (days.high - days.low), 30.0);
    double last = days.high;
    for (const ControlSeries& series : charts)
        if (series.trend && series.trend->limitDay && *series.trend->limitDay > days.high &&
            *series.trend->limitDay <= days.high + reach)
            last = std::max(last, *series.trend->limitDay);
    const double pad = std::max(0.04 * (last - days.low), 1.0);
    return AxisRange{days.low - pad, last + pad};
}

ChartFrame FrameChart(const ControlSeries& series, const AxisRange& days) {
    ChartFrame frame;
    frame.days = days;
    // frame.days must be set before Place runs, because Place clamps to it.
    const AxisRange values = ValueAxis(series, days);
    frame.exponent = ExponentFor(values);
    const double scale = std::pow(10.0, frame.exponent);
    // frame.values is stored in drawn units before the loop, because Place compares scaled values
    // against it.
    frame.values = AxisRange{values.low / scale, values.high / scale};
    for (const ChartPoint& p : series.points)
        frame.points.push_back(Place(p, frame, scale, series.limits));
    return frame;
}

// The power of 10 joins the unit: "(10⁻⁶ sr)", or "(10⁻⁶)" with no unit. With neither, only the
// label remains.
std::string AxisTitle(const xray::NumberInfo& info, int exponent) {
    std::string unit = info.unit;
    if (exponent != 0)
        unit = "10" + Superscript(exponent) + (unit.empty() ? "" : " " + unit);
    return unit.empty() ? info.label : info.label + " (" + unit + ")";
}

// Two passes over the labels in rising order of wanted position; stable_sort keeps equal wishes in
// input order. The upward pass pushes each label at least `height` above the one before. The
// downward pass then pulls labels under `top` and under the next label minus `height`. For
// example, {9.5, 9.6} with height 1 and top 10 become 9.5, 10.5, then 10 and 9.
std::vector<double> SpreadLabels(const std::vector<double>& wanted, double height, double top) {
    std::vector<size_t> order(wanted.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    std::vector<double> at(wanted.size());
    for (size_t k = 0; k < order.size(); ++k)
        at[order[k]] =
            k == 0 ? wanted[order[k]] : std::max(wanted[order[k]], at[order[k - 1]] + height);
    for (size_t k = order.size(); k-- > 0;)
        at[order[k]] =
            std::min(at[order[k]], k + 1 == order.size() ? top : at[order[k + 1]] - height);
    return at;
}

ChartPage LayOutChartPage(size_t count, double width, double height, double text, int legendRows) {
    // Converts a distance from the top, in text heights, into a normalised y, where 1 is the top
    // edge.
    const auto y = [&](double fromTop) { return 1.0 - fromTop * text / height; };
    ChartPage page;
    double at = kTopMargin + kTitleHalf;
    page.titleY = y(at);
    at += kTitleHalf + 0.6;
    for (int row = 0; row < legendRows; ++row, at += kLegendPitch)
        page.legendRows.push_back(y(at + 0.5 * kLegendPitch));
    at += 0.4 + kTitleBand;
    const double gap = kDateBand + kPanelSpacing + kTitleBand;
    // Each panel gets an equal share of what is left after the header, the footer and the gaps
    // between panels, and at least one text height. count must be at least one, because count-1 is
    // unsigned.
    const double panel =
        std::max(1.0, (height / text - at - kFooter - gap * static_cast<double>(count - 1)) /
                          static_cast<double>(count));
    page.left = kLeft * text / width;
    page.right = 1.0 - kRight * text / width;
    // Panels go down the page, each followed by a band for its dates, the spacing and the next
    // panel's title.
    for (size_t k = 0; k < count; ++k, at += panel + gap)
        page.panels.push_back(PlotArea{page.left, page.right, y(at + panel), y(at)});
    return page;
}

// Assumes a two-row legend. For example, count 2 gives a header of 8.7 and a gap of 5.5, so the
// height is 15 × (8.7 + 5.6 + 5.5) + 600 = 897. Laying that page out at text 15 gives each panel
// exactly 20 text heights, or 300 pixels.
PictureSize ControlChartSize(size_t count) {
    const double h = kDefaultText;
    const double header = kTopMargin + 2 * kTitleHalf + 0.6 + 2 * kLegendPitch + 0.4 + kTitleBand;
    const double gap = kDateBand + kPanelSpacing + kTitleBand;
    const double height = h * (header + kFooter + gap * static_cast<double>(count - 1)) +
                          kDefaultPanel * static_cast<double>(count);
    return PictureSize{static_cast<int>(kDefaultWidth), static_cast<int>(std::ceil(height))};
}

std::vector<LegendItem> LegendItems(const std::vector<ControlSeries>& charts,
                                    const std::vector<ChartFrame>& frames) {
    // Indexed by the LegendItem value, so the items come out in enum order.
    bool shown[9] = {};
    // Charts and frames are paired by index; extras on either side are ignored.
    for (size_t k = 0; k < charts.size() && k < frames.size(); ++k) {
        const ControlSeries& series = charts[k];
        for (const PlacedPoint& p : frames[k].points) {
            // Point symbols count only for points drawn on scale; any off-scale point shows the
            // off-scale item.
            const bool onScale = p.offScale == OffScale::kNone;
            shown[static_cast<int>(LegendItem::kWithin)] |= onScale && !p.culled && !p.outside;
            shown[static_cast<int>(LegendItem::kOutside)] |= onScale && !p.culled && p.outside;
            shown[static_cast<int>(LegendItem::kCulled)] |= onScale && p.culled;
            shown[static_cast<int>(LegendItem::kOffScale)] |= !onScale;
        }
        if (series.limits) {
            shown[static_cast<int>(LegendItem::kMean)] |= series.limits->mean.has_value();
            shown[static_cast<int>(LegendItem::kLimits)] |=
                series.limits->low.has_value() || series.limits->high.has_value();
        }
        if (series.trend && series.trend->slope) {
            shown[static_cast<int>(LegendItem::kTrend)] = true;
            // A trend needs a slope to show; its forecast also needs the trend to be significant.
            shown[static_cast<int>(LegendItem::kForecast)] |= series.trend->Significant();
        }
        // Only events inside the frame's day range are drawn, so only they call for the legend
        // item.
        for (const QcEvent& event : series.events)
            shown[static_cast<int>(LegendItem::kEvent)] |=
                Within(frames[k].days, DaysSinceEpoch(event.at));
    }
    std::vector<LegendItem> items;
    for (int k = 0; k < 9; ++k)
        if (shown[k])
            items.push_back(static_cast<LegendItem>(k));
    return items;
}

const char* LegendText(LegendItem item) {
    switch (item) {
        case LegendItem::kWithin:
            return "within limits";
        case LegendItem::kOutside:
            return "outside limits";
        case LegendItem::kCulled:
            return "culled (left out)";
        case LegendItem::kOffScale:
            return "off scale (value given)";
        case LegendItem::kMean:
            return "baseline mean";
        case LegendItem::kLimits:
            return "control limits";
        case LegendItem::kTrend:
            return "trend";
        case LegendItem::kForecast:
            return "forecast";
        case LegendItem::kEvent:
            return "event";
    }
    // Reached only for a value outside the enum.
    return "";
}

std::vector<std::vector<LegendItem>> LegendRows(const std::vector<LegendItem>& items,
                                                double widthInTexts) {
    std::vector<std::vector<LegendItem>> rows;
    double used = 0.0;
    for (const LegendItem item : items) {
        // A new row starts when the item does not fit and the current row has something in it, so
        // an item wider than the whole width gets a row to itself. No items give no rows.
        if (rows.empty() || (used + LegendWidth(item) > widthInTexts && !rows.back().empty())) {
            rows.emplace_back();
            used = 0.0;
        }
        rows.back().push_back(item);
        used += LegendWidth(item);
    }
    return rows;
}

}  // namespace xrayutils
