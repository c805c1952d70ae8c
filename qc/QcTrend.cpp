/*
 * Fits a straight line to each tracked quantity's history and forecasts when it crosses a control
 * limit. ComputeTrend runs the steps in order: ChooseWindow sets where the window starts, from the
 * limit's baseline and the last event; WindowPoints keeps the counting entries after that start as
 * points; FitLine fills the slope, its error and the centre once there are kMinimumTrendEntries
 * points; and Forecast adds the limit day only for a significant slope. ComputeTrends repeats this
 * for every tracked quantity with that quantity's own limit. The text functions only read a filled
 * QcTrend.
 */
#include "qc/QcTrend.h"

#include <algorithm>
#include <cmath>

#include "niox/ReportFormat.h"
#include "record/IsoTime.h"

namespace xrayutils {

namespace {

// One counting entry of the window: its acquisition time in fractional days since the epoch, its
// value, and its 1-sigma error if it has one.
struct Point {
    double day = 0.0;
    double value = 0.0;
    std::optional<double> error;
};

// Where the window starts: after the end of the baseline or at the last event, whichever is
// later. Fills the trend's `since` and `sinceBasis`; returns whether the start itself is in.
bool ChooseWindow(QcTrend& trend, const std::optional<QcLimit>& limit,
                  const std::vector<QcEvent>& events) {
    // A limit set by hand has no baseline, so only an event can move its start. The times are
    // compared as ISO text, which orders them correctly only when they share one format.
    if (limit && limit->source == "baseline" && !limit->baselineTo.empty()) {
        trend.since = limit->baselineTo;
        trend.sinceBasis = "the end of the baseline";
    }
    // Only the last event is looked at, so events must arrive in time order, as the store's Events
    // returns them.
    if (!events.empty() && events.back().at > trend.since) {
        trend.since = events.back().at;
        trend.sinceBasis = "event " + std::to_string(events.back().id);
        return true;
    }
    return false;
}

std::vector<Point> WindowPoints(const QcTrend& trend, bool startIncluded, size_t quantity,
                                const std::vector<QcEntry>& entries) {
    std::vector<Point> points;
    for (const QcEntry& entry : entries) {
        // at throws std::out_of_range when the entry has no tracked value at this index, so the
        // caller must have filled the values that the store leaves out.
        const QcValue& v = entry.values.at(quantity);
        if (entry.culled || !v.value)
            continue;
        // Example: if event 3 lies after the baseline's end, since is event 3's time and an entry
        // acquired at that very time stays in. If the baseline ends later, since is the baseline's
        // last acquisition time and that entry is dropped.
        if (!trend.since.empty() &&
            (startIncluded ? entry.acquired < trend.since : entry.acquired <= trend.since))
            continue;
        points.push_back(Point{DaysSinceEpoch(entry.acquired), *v.value, v.error});
    }
    return points;
}

bool AllHaveErrors(const std::vector<Point>& points) {
    return std::all_of(points.begin(), points.end(), [](const Point& p) {
        // An error that is missing, zero, negative, infinite or NaN turns weighting off for the
        // whole window, not only for that one point.
        return p.error && std::isfinite(*p.error) && *p.error > 0.0;
    });
}

// The weighted least-squares line through the points; leaves the slope empty when they lie
// at one time.
void FitLine(QcTrend& trend, const std::vector<Point>& points) {
    trend.weighted = AllHaveErrors(points);
    const auto weight = [&](const Point& p) {
        return trend.weighted ? 1.0 / (*p.error * *p.error) : 1.0;
    };
    const double origin = points.front().day;  // keeps the sums' digits
    double sw = 0.0, st = 0.0, sy = 0.0;
    for (const Point& p : points) {
        sw += weight(p);
        st += weight(p) * (p.day - origin);
        sy += weight(p) * p.value;
    }
    // tbar and ybar are the weighted means. The second pass sums deviations from them, which
    // avoids the cancellation of a one-pass formula.
    const double tbar = st / sw, ybar = sy / sw;
    double stt = 0.0, sty = 0.0;
    for (const Point& p : points) {
        const double dt = p.day - origin - tbar;
        stt += weight(p) * dt * dt;
        sty += weight(p) * dt * (p.value - ybar);
    }
    // Written as !(stt > 0) so that zero (every point on one day) and NaN both leave the slope,
    // its error and the centre unset.
    if (!(stt > 0.0))
        return;
    const double slope = sty / stt;
    double chi2 = 0.0;
    for (const Point& p : points) {
        const double residual = p.value - ybar - slope * (p.day - origin - tbar);
        chi2 += weight(p) * residual * residual;
    }
    const double dof = static_cast<double>(points.size() - 2);
    trend.scatterRatio = std::sqrt(chi2 / dof);
    // Example with weights: stt = 100 and scatterRatio 1.5 give 0.1 × 1.5 = 0.15 per day, so 4.5
    // per 30 days; a scatterRatio of 0.8 keeps 0.1. Without weights, chi2 is the plain sum of
    // squared residuals.
    const double error = trend.weighted ? std::sqrt(1.0 / stt) * std::max(1.0, trend.scatterRatio)
                                        : std::sqrt(chi2 / dof / stt);
    trend.centreDay = origin + tbar;
    trend.centreValue = ybar;
    trend.slope = slope * kTrendDays;
    trend.slopeError = error * kTrendDays;
}

void Forecast(QcTrend& trend, const std::optional<QcLimit>& limit) {
    if (!limit || !trend.Significant())
        return;
    const bool rising = *trend.slope > 0.0;
    const std::optional<double> level = rising ? limit->high : limit->low;
    if (!level)
        return;
    // The slope is stored per kTrendDays, so it is turned back into a slope per day. Example:
    // centre (1000, 10), high limit 13 and a slope of +3 per 30 days (0.1 a day) give day 1030.
    const double day = trend.centreDay + (*level - trend.centreValue) / (*trend.slope / kTrendDays);
    if (day < trend.firstDay || day > trend.lastDay + kForecastHorizonDays)
        return;
    trend.limitDay = day;
    trend.limitSide = rising ? "upper" : "lower";
}

const QcLimit* FindLimit(const std::vector<QcLimit>& limits, const std::string& quantity) {
    for (const QcLimit& limit : limits)
        if (limit.quantity == quantity)
            return &limit;
    return nullptr;
}

}  // namespace

bool QcTrend::Significant() const {
    // Example: a slope of 4.1 with error 0.6 is significant, since 4.1 > 2 × 0.6; with error 2.5
    // it is not.
    return slope && slopeError && std::abs(*slope) > kForecastSigmas * *slopeError;
}

double QcTrend::ValueAt(double day) const {
    return centreValue + (day - centreDay) * *slope / kTrendDays;
}

std::string QcTrend::LimitDate() const {
    if (!limitDay)
        return "";
    const CivilDate d = CivilFromDays(static_cast<long>(std::floor(*limitDay)));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

QcTrend ComputeTrend(size_t quantity, const std::vector<QcEntry>& entries,
                     const std::optional<QcLimit>& limit, const std::vector<QcEvent>& events) {
    QcTrend trend;
    trend.quantity = QcTrackedQuantities().at(quantity).name;
    const bool startIncluded = ChooseWindow(trend, limit, events);
    const std::vector<Point> points = WindowPoints(trend, startIncluded, quantity, entries);
    trend.entries = points.size();
    if (points.size() < kMinimumTrendEntries)
        return trend;
    trend.firstDay = points.front().day;
    trend.lastDay = points.back().day;
    FitLine(trend, points);
    Forecast(trend, limit);
    return trend;
}

std::vector<QcTrend> ComputeTrends(const std::vector<QcEntry>& entries,
                                   const std::vector<QcLimit>& limits,
                                   const std::vector<QcEvent>& events) {
    std::vector<QcTrend> trends;
    for (size_t q = 0; q < QcTrackedQuantities().size(); ++q) {
        const QcLimit* limit = FindLimit(limits, QcTrackedQuantities()[q].name);
        trends.push_back(ComputeTrend(
            q, entries, limit ? std::optional<QcLimit>(*limit) : std::nullopt, events));
    }
    return trends;
}

std::string ValueWithError(double value, double error, bool sign) {
    std::string number, uncertainty;
    if (std::isfinite(error) && error > 0.0) {
        // Examples: error 0.6 gives exponent -1 and lead 6, so 1 decimal: "4.1 ± 0.6". Error 0.012
        // gives exponent -2 and lead 1.2 < 3, so 3 decimals. Error 25 gives exponent 1 and lead
        // 2.5, so 0 decimals.
        const int exponent = static_cast<int>(std::floor(std::log10(error)));
        const double lead = error / std::pow(10.0, exponent);
        const int decimals = std::max(0, (lead < 3.0 ? 1 : 0) - exponent);
        number = xray::Fixed(value, decimals);
        uncertainty = xray::Fixed(error, decimals);
    } else {
        number = xray::Significant(value, 3);
        uncertainty = xray::Significant(error, 1);
    }
    // A value that rounds to zero, such as -0.004 at 2 decimals giving "-0.00", loses its minus
    // and never gets a plus.
    const bool zero = number.find_first_not_of("-0.") == std::string::npos;
    if (zero && number[0] == '-')
        number.erase(0, 1);
    if (sign && !zero && value > 0.0)
        number = "+" + number;
    return number + " \xC2\xB1 " + uncertainty;
}

std::string TrendWindowText(const QcTrend& trend) {
    return std::to_string(trend.entries) + (trend.entries == 1 ? " entry" : " entries") +
           (trend.sinceBasis.empty() ? "" : " since " + trend.sinceBasis);
}

std::string TrendText(const QcTrend& trend, const std::string& unit) {
    if (!trend.slope) {
        // A slope is missing either because fewer than kMinimumTrendEntries entries counted or
        // because every counting entry shares one time, a case FitLine leaves unfitted.
        if (trend.entries >= kMinimumTrendEntries)
            return "no trend: its " + TrendWindowText(trend) + " were acquired at one time";
        return "too few entries for a trend (" + TrendWindowText(trend) + ")";
    }
    std::string text = ValueWithError(*trend.slope, *trend.slopeError) + " " +
                       (unit.empty() ? "" : unit + " ") + "per " +
                       std::to_string(static_cast<int>(kTrendDays)) + " days";
    if (trend.limitDay)
        text += "; " + trend.limitSide + " limit reached around " + trend.LimitDate();
    return text;
}

}  // namespace xrayutils
