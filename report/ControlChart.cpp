#include "report/ControlChart.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "niox/ReportFormat.h"
#include "record/IsoTime.h"
#include "report/PlotStyle.h"

namespace xrayutils {

namespace {

// Sizes in text heights, and the scales of the smaller texts.
constexpr double kMarker = 0.42, kLetter = 0.7, kDigit = 0.8, kLabelScale = 0.7, kDateScale = 0.85,
                 kTitleScale = 0.95, kSummaryScale = 0.8, kLegendScale = 0.8;
constexpr double kLegendLine = LegendSymbolWidth();
constexpr size_t kEventLabelLetters = 30;
constexpr int kEventRows = 3;

// One chart as it is drawn: its series, frame and the sizes the page gives it.
struct Panel {
    const PlotSession& session;
    const ControlSeries& series;
    const ChartFrame& frame;
    xray::NumberInfo info;
    double scale = 1.0;   // values are drawn divided by it
    double textMm = 1.0;  // the height of text at scale 1
    double widthMm = 1.0;
};

// Letters of a UTF-8 text: every byte but continuation bytes. Widths of texts are estimated
// from them, a letter kLetter text heights wide (a digit kDigit).
size_t Letters(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

double TextWidthMm(const std::string& text, double textMm, double scale) {
    return static_cast<double>(Letters(text)) * kLetter * scale * textMm;
}

// The first `letters` letters of a text, with an ellipsis when it was longer.
std::string Shortened(const std::string& text, size_t letters) {
    if (Letters(text) <= letters)
        return text;
    size_t end = 0;
    for (size_t n = 0; end < text.size() && n < letters - 1; ++n)
        for (++end; end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;)
            ++end;
    return text.substr(0, end) + "\u2026";
}

std::string DayText(double day) {
    const CivilDate d = CivilFromDays(static_cast<long>(std::floor(day)));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

PlotColour PointColour(bool culled, bool outside) {
    return culled ? kMutedColour : outside ? kAlarmColour : kDataColour;
}

void DrawLegendSymbol(const PlotSession& session, LegendItem item, double x, double y,
                      double textMm) {
    const double half = kLegendLine / 2 * textMm * WorldPerMmX(session);
    const double markerMm = kMarker * textMm;
    const auto line = [&](PlotColour colour, LineStyle style) {
        DrawLine(session, {x - half, x + half}, {y, y}, colour, style, 1.2);
    };
    switch (item) {
        case LegendItem::kWithin:
            return DrawMarker(session, x, y, MarkerShape::kCircle, true, kDataColour, markerMm);
        case LegendItem::kOutside:
            return DrawMarker(session, x, y, MarkerShape::kDiamond, true, kAlarmColour, markerMm);
        case LegendItem::kCulled:
            return DrawMarker(session, x, y, MarkerShape::kCircle, false, kMutedColour, markerMm);
        case LegendItem::kOffScale:
            return DrawMarker(session, x, y, MarkerShape::kTriangleUp, true, kInkColour, markerMm);
        case LegendItem::kMean:
            return line(kMeanColour, LineStyle::kSolid);
        case LegendItem::kLimits:
            return line(kAlarmColour, LineStyle::kDashed);
        case LegendItem::kTrend:
            return line(kTrendColour, LineStyle::kSolid);
        case LegendItem::kForecast:
            return line(kTrendColour, LineStyle::kDashed);
        case LegendItem::kEvent:
            return line(kEventColour, LineStyle::kDotted);
    }
}

// The legend's rows, left to right at the widths LegendRows gave them: the text a little
// wider than the pictures' font makes it, so that a browser's own font fits as well.
void DrawLegend(const PlotSession& session, const std::vector<std::vector<LegendItem>>& rows,
                const ChartPage& page, double textMm) {
    SetPanel(session, PlotArea{0, 1, 0, 1}, 0, 1, 0, 1);
    const double mm = WorldPerMmX(session);
    const double textDrop = 0.4 * kLegendScale * textMm / session.PageHeightMm();
    for (size_t r = 0; r < rows.size() && r < page.legendRows.size(); ++r) {
        double x = page.left + kLegendLine / 2 * textMm * mm;
        for (const LegendItem item : rows[r]) {
            DrawLegendSymbol(session, item, x, page.legendRows[r], textMm);
            DrawText(session, x + (kLegendLine / 2 + 0.5) * textMm * mm,
                     page.legendRows[r] - textDrop, 0.0, LegendText(item), kInkColour,
                     kLegendScale);
            x += LegendWidth(item) * textMm * mm;
        }
    }
}

void DrawDates(const Panel& p, const std::vector<DateTick>& ticks) {
    const AxisRange& days = p.frame.days;
    const AxisRange& values = p.frame.values;
    const double length = 1.2 * WorldPerMmY(p.session);
    for (const DateTick& tick : ticks) {
        DrawLine(p.session, {tick.day, tick.day}, {values.low, values.low + length}, kInkColour);
        DrawSideText(p.session, "b", 1.5, (tick.day - days.low) / (days.high - days.low), 0.5,
                     tick.label, kInkColour, kDateScale);
    }
}

// "trend +5.4 ± 0.4 nm per 30 days; upper limit ~2025-06-20", or shorter forms where the
// panel is narrow.
std::vector<std::string> Summaries(const ControlSeries& series, const xray::NumberInfo& info) {
    const std::string noLimits = series.limits ? "" : "no control limits set";
    if (!series.trend || !series.trend->slope)
        return {noLimits};
    const QcTrend& t = *series.trend;
    const std::string rate = ValueWithError(*t.slope, *t.slopeError);
    const std::string unit = info.unit.empty() ? "" : info.unit + " ";
    const std::string date = t.limitDay ? t.LimitDate() : "";
    std::string full = "trend " + rate + " " + unit + "per 30 days";
    if (!date.empty())
        full += "; " + t.limitSide + " limit ~" + date;
    if (!noLimits.empty())
        full += "; " + noLimits;
    const std::string shorter =
        rate + " " + unit + "/ 30 d" + (date.empty() ? "" : " \u2192 " + date);
    return {full, shorter, ""};
}

void DrawTitleLine(const Panel& p) {
    const std::string title = AxisTitle(p.info, p.frame.exponent);
    DrawSideText(p.session, "t", 0.6, 0.0, 0.0, PlotText(title), kInkColour, kTitleScale);
    const double room = p.widthMm - TextWidthMm(title, p.textMm, kTitleScale) - 2 * p.textMm;
    for (const std::string& summary : Summaries(p.series, p.info)) {
        if (TextWidthMm(summary, p.textMm, kSummaryScale) > room)
            continue;
        const bool trend = p.series.trend && p.series.trend->slope;
        DrawSideText(p.session, "t", 0.6, 1.0, 1.0, PlotText(summary),
                     trend ? kTrendColour : kMutedColour, kSummaryScale);
        return;
    }
}

struct LevelLine {
    double level = 0.0;  // drawn units
    PlotColour colour = kInkColour;
    LineStyle style = LineStyle::kSolid;
    std::string label;
};

std::vector<LevelLine> LevelLines(const Panel& p) {
    std::vector<LevelLine> lines;
    if (!p.series.limits)
        return lines;
    const QcLimit& l = *p.series.limits;
    const auto add = [&](const std::optional<double>& level, PlotColour colour, LineStyle style,
                         const std::string& name) {
        if (level)
            lines.push_back(LevelLine{*level / p.scale, colour, style,
                                      name + " " + xray::Fixed(*level, p.info.decimals + 1)});
    };
    add(l.high, kAlarmColour, LineStyle::kDashed, "upper limit");
    add(l.mean, kMeanColour, LineStyle::kSolid, "mean");
    add(l.low, kAlarmColour, LineStyle::kDashed, "lower limit");
    return lines;
}

// The lines across the chart with their labels at the right, each just above its line unless
// that would overlap another label. PLplot puts a text's reference point half a capital's
// height above its baseline, so a label is raised by that, the depth of its descenders (about
// 0.4 of a capital) and a gap.
void DrawLevels(const Panel& p) {
    const std::vector<LevelLine> lines = LevelLines(p);
    const double mmY = WorldPerMmY(p.session), capital = kLabelScale * p.textMm;
    std::vector<double> wanted;
    for (const LevelLine& line : lines)
        wanted.push_back(line.level + (0.9 * capital + 0.5) * mmY);
    const std::vector<double> at =
        SpreadLabels(wanted, 1.5 * capital * mmY, p.frame.values.high - 0.8 * capital * mmY);
    const AxisRange& days = p.frame.days;
    for (size_t k = 0; k < lines.size(); ++k) {
        DrawLine(p.session, {days.low, days.high}, {lines[k].level, lines[k].level},
                 lines[k].colour, lines[k].style, 1.2);
        DrawText(p.session, days.high - 1.0 * WorldPerMmX(p.session), at[k], 1.0,
                 PlotText(lines[k].label), lines[k].colour, kLabelScale);
    }
}

// The trend over the entries it rests on, and where it is significant its forecast, dashed, to
// where it reaches a limit (marked by a ring) or to the edge.
void DrawTrend(const Panel& p) {
    if (!p.series.trend || !p.series.trend->slope)
        return;
    const QcTrend& t = *p.series.trend;
    const auto y = [&](double day) { return t.ValueAt(day) / p.scale; };
    DrawLine(p.session, {t.firstDay, t.lastDay}, {y(t.firstDay), y(t.lastDay)}, kTrendColour,
             LineStyle::kSolid, 1.4);
    if (!t.Significant())
        return;
    double end = p.frame.days.high;
    if (t.limitDay && *t.limitDay > t.lastDay)
        end = std::min(end, *t.limitDay);
    if (end > t.lastDay)
        DrawLine(p.session, {t.lastDay, end}, {y(t.lastDay), y(end)}, kTrendColour,
                 LineStyle::kDashed, 1.4);
    if (t.limitDay && *t.limitDay <= p.frame.days.high)
        DrawMarker(p.session, *t.limitDay, y(*t.limitDay), MarkerShape::kCircle, false,
                   kTrendColour, 1.6 * kMarker * p.textMm);
}

// Vertical lines at the events, labelled at the top in up to kEventRows rows so that labels
// do not overlap; a label that finds no room is left out (the page lists every event).
void DrawEvents(const Panel& p) {
    const double mmX = WorldPerMmX(p.session), mmY = WorldPerMmY(p.session);
    const AxisRange& days = p.frame.days;
    std::vector<double> rowEnds(kEventRows, -INFINITY);
    for (const QcEvent& event : p.series.events) {
        const double day = DaysSinceEpoch(event.at);
        if (day < days.low || day > days.high)
            continue;
        DrawLine(p.session, {day, day}, {p.frame.values.low, p.frame.values.high}, kEventColour,
                 LineStyle::kDotted, 1.2);
        const std::string label =
            Shortened("event " + std::to_string(event.id) + ": " + event.note, kEventLabelLetters);
        const double width = TextWidthMm(label, p.textMm, kLabelScale) * mmX;
        const bool left = day + 0.8 * mmX + width > days.high;
        const double from = left ? day - 0.8 * mmX - width : day + 0.8 * mmX;
        for (int row = 0; row < kEventRows; ++row) {
            if (from < rowEnds[row] + p.textMm * mmX)
                continue;
            rowEnds[row] = from + width;
            const double y = p.frame.values.high - (1.2 + 1.5 * row) * kLabelScale * p.textMm * mmY;
            DrawText(p.session, left ? day - 0.8 * mmX : day + 0.8 * mmX, y, left ? 1.0 : 0.0,
                     PlotText(label), kEventColour, kLabelScale);
            break;
        }
    }
}

void DrawPoints(const Panel& p) {
    const std::vector<PlacedPoint>& points = p.frame.points;
    for (const PlacedPoint& q : points)
        if (q.offScale == OffScale::kNone && q.high > q.low)
            DrawErrorBars(p.session, {q.day}, {q.low}, {q.high}, PointColour(q.culled, q.outside));
    for (const PlacedPoint& q : points) {
        if (q.offScale != OffScale::kNone)
            continue;
        const bool diamond = q.outside && !q.culled;
        DrawMarker(p.session, q.day, q.value,
                   diamond ? MarkerShape::kDiamond : MarkerShape::kCircle, !q.culled,
                   PointColour(q.culled, q.outside), kMarker * p.textMm);
    }
}

MarkerShape OffScaleShape(OffScale side) {
    switch (side) {
        case OffScale::kAbove:
            return MarkerShape::kTriangleUp;
        case OffScale::kBelow:
            return MarkerShape::kTriangleDown;
        case OffScale::kLeft:
            return MarkerShape::kTriangleLeft;
        default:
            return MarkerShape::kTriangleRight;
    }
}

// Entries beyond the axes: an ink triangle at the edge, pointing out, and the value (with the
// date when that lies off the axis) in the entry's colour. A label that would overlap the one
// before it on the same edge is left out.
void DrawOffScale(const Panel& p) {
    const double mmX = WorldPerMmX(p.session), mmY = WorldPerMmY(p.session);
    const double marker = kMarker * p.textMm, inset = 0.9 * marker;
    const AxisRange& days = p.frame.days;
    const AxisRange& values = p.frame.values;
    double lastEnd[5] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY, -INFINITY};
    for (size_t k = 0; k < p.frame.points.size(); ++k) {
        const PlacedPoint& q = p.frame.points[k];
        if (q.offScale == OffScale::kNone)
            continue;
        const ChartPoint& original = p.series.points[k];
        const double x = std::clamp(q.day, days.low + inset * mmX, days.high - inset * mmX);
        const double y = std::clamp(q.value, values.low + inset * mmY, values.high - inset * mmY);
        DrawMarker(p.session, x, y, OffScaleShape(q.offScale), true, kInkColour, marker);
        const double day = DaysSinceEpoch(original.acquired);
        std::string label = xray::Fixed(original.value, p.info.decimals);
        if (day < days.low || day > days.high)
            label += " on " + DayText(day);
        const bool right = q.offScale == OffScale::kRight;
        const double width = TextWidthMm(label, p.textMm, kLabelScale);
        const bool across = q.offScale == OffScale::kAbove || q.offScale == OffScale::kBelow;
        const double from = across ? x / mmX : y / mmY;  // mm along the edge
        const int side = static_cast<int>(q.offScale);
        if (from < lastEnd[side])
            continue;
        lastEnd[side] = from + (across ? width + 0.8 * marker : 1.5 * kLabelScale * p.textMm);
        // Below the middle of a marker at the top, so that the label keeps clear of the title.
        const double drop = q.offScale == OffScale::kAbove ? 0.3 * kLabelScale * p.textMm * mmY : 0;
        DrawText(p.session, right ? x - marker * mmX : x + marker * mmX, y - drop,
                 right ? 1.0 : 0.0, PlotText(label),
                 original.culled ? kMutedColour
                 : q.outside     ? kAlarmColour
                                 : kInkColour,
                 kLabelScale);
    }
}

void DrawChart(const Panel& p, const PlotArea& area, const std::vector<DateTick>& ticks) {
    const AxisRange& days = p.frame.days;
    const AxisRange& values = p.frame.values;
    SetPanel(p.session, area, days.low, days.high, values.low, values.high);
    for (const DateTick& tick : ticks)
        DrawLine(p.session, {tick.day, tick.day}, {values.low, values.high}, kGridColour,
                 LineStyle::kSolid, 0.6);
    const double heightMm = (area.top - area.bottom) * p.session.PageHeightMm();
    const int yTicks = std::max(1, static_cast<int>(heightMm / (2.2 * p.textMm)));
    DrawAxes(p.session, AxisOptions{"bc", "bcnstv", false, true,
                                    NiceTickInterval(values.high - values.low, yTicks)});
    DrawDates(p, ticks);
    DrawTitleLine(p);
    DrawEvents(p);
    DrawLevels(p);
    DrawTrend(p);
    DrawPoints(p);
    DrawOffScale(p);
}

}  // namespace

void DrawControlCharts(const std::vector<ControlSeries>& charts, const std::string& title,
                       const std::string& path, PictureFormat format, PictureSize size) {
    if (charts.empty())
        throw std::invalid_argument("no control chart to draw");
    // Every time is read (the events' by LegendItems) before a file is made.
    const AxisRange days = DayAxis(charts);
    std::vector<ChartFrame> frames;
    for (const ControlSeries& series : charts)
        frames.push_back(FrameChart(series, days));
    const std::vector<LegendItem> items = LegendItems(charts, frames);
    PlotSession session(path, format, size);
    const double textMm = TextHeightMm();
    const double textPx = textMm / session.PageWidthMm() * size.width;
    const ChartPage probe = LayOutChartPage(charts.size(), size.width, size.height, textPx, 0);
    const std::vector<std::vector<LegendItem>> rows =
        LegendRows(items, (probe.right - probe.left) * size.width / textPx);
    const ChartPage page = LayOutChartPage(charts.size(), size.width, size.height, textPx,
                                           static_cast<int>(rows.size()));
    SetPanel(session, PlotArea{0, 1, 0, 1}, 0, 1, 0, 1);
    DrawText(session, page.left, page.titleY, 0.0, PlotText(title), kInkColour, 1.2);
    DrawLegend(session, rows, page, textMm);
    const double widthMm = (page.right - page.left) * session.PageWidthMm();
    const int maxTicks =
        std::max(2, static_cast<int>(widthMm / ((10 * kDigit * kDateScale + 1.5) * textMm)));
    const std::vector<DateTick> ticks = DateTicks(days.low, days.high, maxTicks);
    for (size_t k = 0; k < charts.size(); ++k) {
        const Panel panel{session,
                          charts[k],
                          frames[k],
                          DescribeQuantity(charts[k].quantity),
                          std::pow(10.0, frames[k].exponent),
                          textMm,
                          widthMm};
        DrawChart(panel, page.panels[k], ticks);
    }
    DrawSideText(session, "b", 3.6, 0.5, 0.5, "Acquired");
    session.Finish();
}

}  // namespace xrayutils
