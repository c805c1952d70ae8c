#include "report/ControlChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <plplot.h>

#include "niox/ReportFormat.h"
#include "record/IsoTime.h"
#include "report/PlotStyle.h"

namespace xrayutils {

namespace {

// Page layout in pixels, turned into fractions of the page by the size.
constexpr double kHeaderPx = 104, kFooterPx = 64, kGapPx = 44, kChartPx = 300, kLeftPx = 95,
                 kRightPx = 30;
constexpr double kMarkerMm = 2.2;

std::string DateText(const CivilDate& d, bool withDay) {
    char text[16];
    if (withDay)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d", d.year, d.month);
    return text;
}

std::vector<DateTick> DayTicks(double first, double last, double step) {
    // Weeks start on Mondays; 1970-01-05 was one.
    const double origin = step == 7 || step == 14 ? 4.0 : 0.0;
    std::vector<DateTick> ticks;
    for (double t = origin + std::ceil((first - origin) / step - 1e-9) * step; t <= last + 1e-9;
         t += step) {
        const double whole = std::floor(t + 1e-9);
        const CivilDate date = CivilFromDays(static_cast<long>(whole));
        std::string label = DateText(date, true);
        if (step < 1) {
            char time[16];
            const int minutes = static_cast<int>(std::lround((t - whole) * 1440));
            std::snprintf(time, sizeof time, "%02d:%02d", minutes / 60, minutes % 60);
            label = label.substr(5) + " " + time;
        }
        ticks.push_back(DateTick{t, label});
    }
    return ticks;
}

std::vector<DateTick> MonthTicks(double first, double last, int months) {
    std::vector<DateTick> ticks;
    const CivilDate start = CivilFromDays(static_cast<long>(std::floor(first)));
    int index = start.year * 12 + (start.month - 1);
    index = (index + months - 1) / months * months;
    for (;; index += months) {
        const CivilDate date{index / 12, index % 12 + 1, 1};
        const double day = static_cast<double>(DaysFromCivil(date.year, date.month, 1));
        if (day > last + 1e-9)
            break;
        if (day >= first - 1e-9)
            ticks.push_back(DateTick{
                day, months % 12 == 0 ? std::to_string(date.year) : DateText(date, false)});
    }
    return ticks;
}

struct Range {
    double low, high;
};

Range ValueRange(const ControlSeries& series) {
    double low = INFINITY, high = -INFINITY;
    for (const ChartPoint& p : series.points) {
        low = std::min(low, p.value - std::abs(p.error));
        high = std::max(high, p.value + std::abs(p.error));
    }
    if (series.limits) {
        for (const std::optional<double>& level : {series.limits->low, series.limits->high}) {
            if (level) {
                low = std::min(low, *level);
                high = std::max(high, *level);
            }
        }
    }
    if (!std::isfinite(low) || !std::isfinite(high))
        return Range{0, 1};
    if (high - low <= 1e-12 * std::max(1.0, std::abs(high))) {
        const double pad = std::max(std::abs(high) * 0.05, 1e-6);
        return Range{low - pad, high + pad};
    }
    const double pad = 0.1 * (high - low);
    return Range{low - pad, high + pad};
}

Range DayRange(const std::vector<ControlSeries>& charts) {
    double first = INFINITY, last = -INFINITY;
    for (const ControlSeries& series : charts)
        for (const ChartPoint& p : series.points) {
            const double day = DaysSinceEpoch(p.acquired);
            first = std::min(first, day);
            last = std::max(last, day);
        }
    if (!std::isfinite(first))
        return Range{0, 1};
    const double pad = std::max(0.04 * (last - first), 1.0);
    return Range{first - pad, last + pad};
}

std::string AxisTitle(const xray::NumberInfo& d) {
    return d.unit.empty() ? d.label : d.label + " (" + d.unit + ")";
}

// The legend's entries share the width of the chart in proportion to their texts, so that
// the row fits whichever renderer measures the letters (PLplot's cairo, or a browser showing
// the SVG).
void DrawLegend(const PlotSession& session, double y) {
    SetPanel(session, PlotArea{0, 1, 0, 1}, 0, 1, 0, 1);
    const double mm = WorldPerMmX(session);
    const double left = kLeftPx / session.Size().width;
    const double right = 1 - kRightPx / session.Size().width;
    const char* const texts[] = {"within limits", "outside limits", "culled (left out)",
                                 "baseline mean", "control limits"};
    double letters = 0;
    for (const char* text : texts)
        letters += std::string(text).size() + 8;  // the symbol and the gap count as letters
    const double perLetter = (right - left) / letters;
    double x = left + 4 * mm;
    PLFLT defaultHeight = 0, height = 0;
    plgchr(&defaultHeight, &height);  // mm
    const double textDrop = 0.4 * 0.8 * height / session.PageHeightMm();
    for (int k = 0; k < 5; ++k) {
        switch (k) {
            case 0:
                DrawMarker(session, x, y, MarkerShape::kCircle, true, kDataColour, kMarkerMm);
                break;
            case 1:
                DrawMarker(session, x, y, MarkerShape::kDiamond, true, kAlarmColour, kMarkerMm);
                break;
            case 2:
                DrawMarker(session, x, y, MarkerShape::kCircle, false, kMutedColour, kMarkerMm);
                break;
            case 3:
                DrawLine(session, {x - 4 * mm, x + 4 * mm}, {y, y}, kMeanColour, LineStyle::kSolid,
                         1.2);
                break;
            default:
                DrawLine(session, {x - 4 * mm, x + 4 * mm}, {y, y}, kAlarmColour,
                         LineStyle::kDashed, 1.2);
        }
        DrawText(session, x + 5.5 * mm, y - textDrop, 0.0, texts[k], kInkColour, 0.8);
        x += perLetter * (std::string(texts[k]).size() + 8);
    }
}

// The line across the chart with its label just above it at the right. PLplot puts a text's
// reference point half a capital's height above its baseline, so the label is raised by that,
// the depth of its descenders (about 0.4 of a capital) and a gap.
void DrawLimitLine(const PlotSession& session, const Range& days, double level, PlotColour colour,
                   LineStyle style, const std::string& label) {
    constexpr double kLabelScale = 0.7;
    DrawLine(session, {days.low, days.high}, {level, level}, colour, style, 1.2);
    PLFLT defaultHeight = 0, height = 0;
    plgchr(&defaultHeight, &height);  // mm, a capital's height
    const double raiseMm = 0.9 * kLabelScale * height + 0.5;
    DrawText(session, days.high - 1.0 * WorldPerMmX(session),
             level + raiseMm * WorldPerMmY(session), 1.0, label, colour, kLabelScale);
}

void DrawChart(const PlotSession& session, const ControlSeries& series, const PlotArea& area,
               const Range& days, const std::vector<DateTick>& ticks) {
    const xray::NumberInfo d = DescribeQuantity(series.quantity);
    const Range values = ValueRange(series);
    SetPanel(session, area, days.low, days.high, values.low, values.high);
    for (const DateTick& tick : ticks)
        DrawLine(session, {tick.day, tick.day}, {values.low, values.high}, kGridColour,
                 LineStyle::kSolid, 0.6);
    DrawAxes(session, AxisOptions{"bc", "bcnstv", false, true});
    for (const DateTick& tick : ticks) {
        const double length = 1.2 * WorldPerMmY(session);
        DrawLine(session, {tick.day, tick.day}, {values.low, values.low + length}, kInkColour);
        DrawSideText(session, "b", 1.5, (tick.day - days.low) / (days.high - days.low), 0.5,
                     tick.label, kInkColour, 0.85);
    }
    DrawSideText(session, "t", 0.6, 0.0, 0.0, PlotText(AxisTitle(d)), kInkColour, 0.95);
    if (series.limits) {
        const QcLimit& l = *series.limits;
        if (l.mean)
            DrawLimitLine(session, days, *l.mean, kMeanColour, LineStyle::kSolid,
                          "mean " + xray::Fixed(*l.mean, d.decimals + 1));
        if (l.high)
            DrawLimitLine(session, days, *l.high, kAlarmColour, LineStyle::kDashed,
                          "upper limit " + xray::Fixed(*l.high, d.decimals + 1));
        if (l.low)
            DrawLimitLine(session, days, *l.low, kAlarmColour, LineStyle::kDashed,
                          "lower limit " + xray::Fixed(*l.low, d.decimals + 1));
    } else {
        DrawSideText(session, "t", 0.6, 1.0, 1.0, "no control limits set", kMutedColour, 0.8);
    }
    for (const ChartPoint& p : series.points) {
        const bool outside = series.limits && !WithinLimit(p.value, *series.limits);
        const PlotColour colour = p.culled ? (outside ? kAlarmColour : kMutedColour)
                                           : (outside ? kAlarmColour : kDataColour);
        const double day = DaysSinceEpoch(p.acquired);
        if (p.error > 0)
            DrawErrorBars(session, {day}, {p.value - p.error}, {p.value + p.error}, colour);
    }
    for (const ChartPoint& p : series.points) {
        const bool outside = series.limits && !WithinLimit(p.value, *series.limits);
        const PlotColour colour = outside ? kAlarmColour : p.culled ? kMutedColour : kDataColour;
        DrawMarker(session, DaysSinceEpoch(p.acquired), p.value,
                   outside ? MarkerShape::kDiamond : MarkerShape::kCircle, !p.culled, colour,
                   kMarkerMm);
    }
}

}  // namespace

std::vector<DateTick> DateTicks(double firstDay, double lastDay, int maxTicks) {
    const double daySteps[] = {1.0 / 24, 3.0 / 24, 6.0 / 24, 12.0 / 24, 1, 2, 7, 14};
    for (const double step : daySteps)
        if ((lastDay - firstDay) / step <= maxTicks - 1)
            return DayTicks(firstDay, lastDay, step);
    for (const int months : {1, 2, 3, 6, 12, 24, 60, 120}) {
        std::vector<DateTick> ticks = MonthTicks(firstDay, lastDay, months);
        if (static_cast<int>(ticks.size()) <= maxTicks)
            return ticks;
    }
    return MonthTicks(firstDay, lastDay, 1200);
}

PictureSize ControlChartSize(size_t count) {
    const double height = kHeaderPx + kFooterPx + count * kChartPx + (count - 1) * kGapPx;
    return PictureSize{1000, static_cast<int>(height)};
}

void DrawControlCharts(const std::vector<ControlSeries>& charts, const std::string& title,
                       const std::string& path, PictureFormat format, PictureSize size) {
    if (charts.empty())
        throw std::invalid_argument("no control chart to draw");
    const Range days = DayRange(charts);  // reads every time before a file is made
    PlotSession session(path, format, size);
    const double width = size.width, height = size.height;
    SetPanel(session, PlotArea{0, 1, 0, 1}, 0, 1, 0, 1);
    DrawText(session, kLeftPx / width, 1 - 30 / height, 0.0, PlotText(title), kInkColour, 1.2);
    DrawLegend(session, 1 - 60 / height);
    const double panel = (height - kHeaderPx - kFooterPx - (charts.size() - 1) * kGapPx) /
                         static_cast<double>(charts.size());
    const int maxTicks = std::max(2, static_cast<int>((width - kLeftPx - kRightPx) / 90));
    const std::vector<DateTick> ticks = DateTicks(days.low, days.high, maxTicks);
    for (size_t k = 0; k < charts.size(); ++k) {
        const double top = height - kHeaderPx - k * (panel + kGapPx);
        const PlotArea area{kLeftPx / width, 1 - kRightPx / width, (top - panel) / height,
                            top / height};
        DrawChart(session, charts[k], area, days, ticks);
    }
    DrawSideText(session, "b", 3.2, 0.5, 0.5, "Acquired");
    session.Finish();
}

}  // namespace xrayutils
