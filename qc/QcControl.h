// QcControl: control limits of the tracked quantities and the check of an entry against
// them, computed on plain values (QcHistory.h); the store keeps the limits.
//
// Limits from a baseline: for each quantity that at least kMinimumQuantityValues of the
// baseline's entries give a value, mean -+ 3 s, where s is the larger of the values'
// standard deviation and the mean of their own 1-sigma counting errors, so a short, lucky
// baseline cannot make limits tighter than counting statistics allow. Only entries that are
// not culled and whose evaluations all passed make a baseline. Quantities with fewer values
// get no limits from it (and keep any they had). Limits set by hand, like a vendor's
// tolerance, may be one-sided and have no mean: the check tells no distance from a mean
// for them.
//
// A check compares each tracked quantity of an entry with its limits: within, outside, or
// unchecked when it has no limits or no value by design (not evaluated, the entry recorded
// before the quantity was tracked or without what it needs; the reference's own
// contamination). A value missing because its evaluation failed, or not finite, is outside:
// a QC spectrum whose evaluation fails is a finding. Functions throw QcError with a message
// for the user.
#ifndef XRAY_QC_QCCONTROL_H
#define XRAY_QC_QCCONTROL_H

#include <optional>
#include <string>
#include <vector>

#include "qc/QcHistory.h"
#include "qc/QcTrend.h"

namespace xrayutils {

constexpr size_t kMinimumBaselineEntries = 5;
constexpr size_t kMinimumQuantityValues = 2;

// The entries of `entries` that can make a baseline: not culled, every evaluation passed.
std::vector<QcEntry> BaselineCandidates(const std::vector<QcEntry>& entries);

// Limits of `quantities` (every tracked quantity when empty) from `baseline`, described as
// `basis`. Throws QcError when the baseline has fewer than kMinimumBaselineEntries entries
// or a quantity is not tracked. REQUIRES: the entries are baseline candidates, in
// acquisition order.
std::vector<QcLimit> BaselineLimits(const std::vector<QcEntry>& baseline, const std::string& basis,
                                    const std::vector<std::string>& quantities = {});

// What becomes of limits of quantities no longer tracked (`retired`) beside the detector's
// `current` limits. Where the quantity that took their place has no limits, and none of the
// retired ones it replaces was set by hand, the baseline of the first is made again for it
// from the same entries, found in `entries`. Notes tell the user of each retired limit that
// matters, whether the new limits will be `saving`, or what to do.
struct RetiredLimitsOutcome {
    std::vector<QcLimit> replacements;
    std::vector<std::string> notes;
};
RetiredLimitsOutcome ReplaceRetiredLimits(const std::string& detector,
                                          const std::vector<QcLimit>& retired,
                                          const std::vector<QcLimit>& current,
                                          const std::vector<QcEntry>& entries, bool saving);

// One quantity's limits set by hand: LOW:HIGH, or one side alone. Throws QcError for an
// unknown quantity, no side, a side that is not finite, or LOW not below HIGH.
QcLimit SetLimit(const std::string& quantity, std::optional<double> low,
                 std::optional<double> high);

// Whether `value` lies within the limits, both inclusive; an open side does not limit.
bool WithinLimit(double value, const QcLimit& limit);

enum class QcStatus { kWithin, kOutside, kUnchecked };

struct QcQuantityCheck {
    std::string quantity;
    std::optional<double> value;
    std::optional<QcLimit> limit;
    QcStatus status = QcStatus::kUnchecked;
    std::optional<double> sigmasFromMean;  // (value - mean) / s, for limits from a baseline
    std::string reason;                    // why unchecked, or why outside without a value
};

struct QcEntryCheck {
    int64_t entry = 0;
    std::string acquired;
    bool withinLimits = true;                 // no quantity outside
    std::vector<QcQuantityCheck> quantities;  // in QcTrackedQuantities() order
};

QcEntryCheck CheckEntry(const QcEntry& entry, const std::vector<QcLimit>& limits);

// Since when the tracked quantity `quantity` (its index) has lain outside its limits: the
// acquisition time of the first entry of the unbroken run of outside checks that ends with
// the latest entry that is not culled; entries without a value by design break no run.
// Empty when that latest check is not outside.
std::string OutsideSince(const std::vector<QcEntry>& entries, const std::vector<QcLimit>& limits,
                         size_t quantity);

// {"entry", "acquired", "within_limits", "quantities": [{"quantity", "value", "low",
// "high", "within", "sigmas_from_mean", "trend_per_30_days", "trend_error_per_30_days",
// "limit_reached_around"}]}; an unchecked quantity has null limits and null "within"; one
// outside without a value has its reason under "error"; an open side, and the distance from
// the mean of limits set by hand, are null. The trend keys come from the quantity's trend
// among `trends` (QcTrend.h): null without one, with too few entries, or without a forecast.
Json CheckJson(const QcEntryCheck& check, const std::vector<QcTrend>& trends = {});

// [{"quantity", "low", "high", "mean", "s", "source", "set": {"baseline": {"entries": [ids],
// "from", "to"}} or {"set": ISO time}}], an open side and the mean and s of limits set by
// hand null.
Json LimitsJson(const std::vector<QcLimit>& limits);

}  // namespace xrayutils

#endif  // XRAY_QC_QCCONTROL_H
