// QcTrend: how fast each tracked quantity moves, and when at that rate it reaches a control
// limit, computed on plain values (QcHistory.h) like the checks (QcControl.h).
//
// Window: the entries acquired after the end of the quantity's baseline (the acquisition time
// of its last baseline entry) and at or after the detector's last event, whichever is later;
// for limits set by hand, or none, since the last event, or all entries. Only entries that
// count enter: not culled, with a value. A trend needs kMinimumTrendEntries of them at two
// times at least.
//
// Fit: the straight line value = a + b (day - centre) by weighted least squares, weights
// 1/sigma^2 from each entry's 1-sigma error. When any entry of the window has no positive
// error, every entry weighs alike and the slope's error comes from the scatter about the line
// alone. With weights, the slope's error is the counting one, sqrt(1 / sum w (t - tbar)^2),
// multiplied by sqrt(chi^2 / dof) when that exceeds 1: scatter beyond the counting errors
// (drifts within the window, a detector that is noisier than its counts) widens the error,
// a lucky window never narrows it below what the counts allow.
//
// Forecast: when the slope lies more than kForecastSigmas of its error from zero and the limit
// on its side exists, the day the line reaches that limit; none when the line lay beyond the
// limit already at the window's first entry, or reaches it more than kForecastHorizonDays
// after the window's last. Slopes are given per kTrendDays. Nothing here throws but
// std::invalid_argument, for an acquisition time that is not ISO 8601.
#ifndef XRAY_QC_QCTREND_H
#define XRAY_QC_QCTREND_H

#include <optional>
#include <string>
#include <vector>

#include "qc/QcHistory.h"

namespace xrayutils {

constexpr size_t kMinimumTrendEntries = 4;
constexpr double kTrendDays = 30.0;
constexpr double kForecastSigmas = 2.0;
constexpr double kForecastHorizonDays = 5 * 365.0;

struct QcTrend {
    std::string quantity;
    std::string since;            // acquisition time the window starts after or at; empty: all
    std::string sinceBasis;       // "the end of the baseline", "event 3", or empty for all entries
    size_t entries = 0;           // entries of the window that count
    std::optional<double> slope;  // units per kTrendDays; none with too few entries
    std::optional<double> slopeError;      // 1 sigma, units per kTrendDays
    bool weighted = false;                 // 1/sigma^2 weights; false: alike, error from scatter
    double scatterRatio = 1.0;             // sqrt(chi^2 / dof) of the weighted fit
    double firstDay = 0.0, lastDay = 0.0;  // days since the epoch of the window's ends
    double centreDay = 0.0;                // the line passes through (centreDay, centreValue)
    double centreValue = 0.0;
    std::optional<double> limitDay;  // the day the line reaches a limit
    std::string limitSide;           // "upper" or "lower", with limitDay

    // Whether the slope lies more than kForecastSigmas errors from zero.
    bool Significant() const;
    // The line's value on `day`. REQUIRES: slope.
    double ValueAt(double day) const;
    // "YYYY-MM-DD" of limitDay, or empty.
    std::string LimitDate() const;
};

// The trend of the tracked quantity `quantity` (its index in QcTrackedQuantities()) over
// `entries` (in acquisition order) under its limit, if any, and the detector's events.
QcTrend ComputeTrend(size_t quantity, const std::vector<QcEntry>& entries,
                     const std::optional<QcLimit>& limit, const std::vector<QcEvent>& events);

// The trend of every tracked quantity, in QcTrackedQuantities() order, under `limits`.
std::vector<QcTrend> ComputeTrends(const std::vector<QcEntry>& entries,
                                   const std::vector<QcLimit>& limits,
                                   const std::vector<QcEvent>& events);

// A measured value with its error, rounded to the error: the error to one significant digit,
// two when its first is 1 or 2: "+4.1 ± 0.6", "-0.013 ± 0.012". `sign` writes a plus on
// positive values.
std::string ValueWithError(double value, double error, bool sign = true);

// The trend in words, the quantity left out: "+4.1 ± 0.6 nm per 30 days; upper limit reached
// around 2025-05-10", "+0.2 ± 0.5 nm per 30 days", or "too few entries for a trend (3 since
// event 2)".
std::string TrendText(const QcTrend& trend, const std::string& unit);

// The entries a trend rests on: "12 entries since the end of the baseline", "31 entries since
// event 1", "52 entries".
std::string TrendWindowText(const QcTrend& trend);

}  // namespace xrayutils

#endif  // XRAY_QC_QCTREND_H
