/*
 * Turns QC entries into control limits and checks entries against them. A baseline comes from
 * entries that passed and are not culled. Each tracked quantity with enough values gets limits of
 * mean ± 3 s, where s is the larger of the sample spread and the mean reported error. CheckEntry
 * rates each quantity as within, outside or unchecked against the limit of its name, and
 * OutsideSince walks the history backwards to date a run of outside values. The Json functions
 * turn checks and limits into records, and ReplaceRetiredLimits carries the baselines of
 * quantities no longer tracked over to their successors.
 */
#include "qc/QcControl.h"

#include <algorithm>
#include <cmath>

namespace xrayutils {

namespace {

// The values and errors are kept in separate lists because an entry may have a value without an
// error, so the two lists can differ in length.
struct Sample {
    std::vector<double> values;
    std::vector<double> errors;
};

Sample SampleOf(const std::vector<const QcEntry*>& entries, size_t quantity) {
    Sample sample;
    for (const QcEntry* entry : entries) {
        const QcValue& v = entry->values.at(quantity);
        // An entry without a value of this quantity is skipped, and so is any error it holds.
        if (!v.value)
            continue;
        sample.values.push_back(*v.value);
        if (v.error)
            sample.errors.push_back(*v.error);
    }
    return sample;
}

double MeanOf(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values)
        sum += v;
    // An empty list gives 0 instead of dividing by zero. In LimitFromSample this makes an empty
    // error list add nothing to the max.
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// The sample standard deviation (n - 1). REQUIRES: at least two values.
double StandardDeviation(const std::vector<double>& values, double mean) {
    double sum = 0.0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    // For example, values 1, 2 and 3 with mean 2 give sqrt(2 / 2) = 1.
    return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

const QcLimit* FindLimit(const std::vector<QcLimit>& limits, const std::string& quantity) {
    for (const QcLimit& limit : limits)
        if (limit.quantity == quantity)
            return &limit;
    return nullptr;
}

// Why a quantity an entry has no value of is not checked.
std::string UncheckedReason(const QcEntry& entry, const QcQuantity& quantity) {
    if (quantity.layer == nullptr)
        return "not evaluated";
    return entry.reference ? "the reference entry" : "no reference entry";
}

QcQuantityCheck CheckQuantity(const QcEntry& entry, size_t index,
                              const std::vector<QcLimit>& limits) {
    // `index` is the position in QcTrackedQuantities, and entry.values is indexed in the same
    // order.
    const QcQuantity& quantity = QcTrackedQuantities()[index];
    QcQuantityCheck c;
    c.quantity = quantity.name;
    const QcValue& v = entry.values.at(index);
    c.value = v.value;
    const QcLimit* limit = FindLimit(limits, c.quantity);
    // Without a limit of this name, no status is set here and the reason says why.
    if (limit == nullptr) {
        c.reason = "no limits";
        return c;
    }
    c.limit = *limit;
    if (v.value) {
        const double value = *v.value;
        // Only the value and the bounds decide the status. sigmasFromMean is extra information and
        // needs a baseline limit with a positive s.
        c.status = WithinLimit(value, *limit) ? QcStatus::kWithin : QcStatus::kOutside;
        // For example, mean 10, s 0.5 and value 11.5 give 3.
        if (limit->mean && limit->s && *limit->s > 0.0)
            c.sigmasFromMean = (value - *limit->mean) / *limit->s;
    } else if (!v.failure.empty()) {
        c.status = QcStatus::kOutside;
        c.reason = v.failure;
    } else {
        c.reason = UncheckedReason(entry, quantity);
    }
    return c;
}

QcLimit LimitFromSample(const std::string& quantity, const Sample& sample) {
    QcLimit limit;
    limit.quantity = quantity;
    const double mean = MeanOf(sample.values);
    // Taking the larger of spread and mean error keeps the limits from narrowing when the baseline
    // values agree more closely than their own uncertainty. For example, values 10.0, 10.1 and 9.9
    // give s = 0.1; if their errors average 0.3, then s is 0.3 and the limits are 9.1 to 10.9.
    const double s = std::max(StandardDeviation(sample.values, mean), MeanOf(sample.errors));
    limit.mean = mean;
    limit.s = s;
    limit.low = mean - 3.0 * s;
    limit.high = mean + 3.0 * s;
    limit.source = "baseline";
    limit.count = static_cast<int64_t>(sample.values.size());
    return limit;
}

bool Wanted(const std::vector<std::string>& quantities, const std::string& quantity) {
    // An empty list means every quantity is wanted.
    return quantities.empty() ||
           std::find(quantities.begin(), quantities.end(), quantity) != quantities.end();
}

Json SourceJson(const QcLimit& limit) {
    // Any source other than "baseline" is written as a set limit with the time it was set.
    if (limit.source == "baseline")
        return Json{{"baseline", Json{{"entries", limit.baselineEntries},
                                      {"from", limit.baselineFrom},
                                      {"to", limit.baselineTo}}}};
    return Json{{"set", limit.setAt}};
}

Json OptionalNumber(const std::optional<double>& value) {
    return value ? NumberOrNull(*value) : Json();
}

void AddTrendJson(Json& q, const std::string& quantity, const std::vector<QcTrend>& trends) {
    const auto trend = std::find_if(trends.begin(), trends.end(),
                                    [&](const QcTrend& t) { return t.quantity == quantity; });
    const bool found = trend != trends.end();
    // A quantity without a trend still gets all three keys, as null, so every quantity's JSON has
    // the same keys.
    q["trend_per_30_days"] = found ? OptionalNumber(trend->slope) : Json();
    q["trend_error_per_30_days"] = found ? OptionalNumber(trend->slopeError) : Json();
    q["limit_reached_around"] = found && trend->limitDay ? Json(trend->LimitDate()) : Json();
}

}  // namespace

// The copies keep the input's order. When the entries are in time order, BaselineLimits can take
// front() and back() as the first and last acquisition times.
std::vector<QcEntry> BaselineCandidates(const std::vector<QcEntry>& entries) {
    std::vector<QcEntry> candidates;
    for (const QcEntry& entry : entries)
        if (!entry.culled && entry.Passed())
            candidates.push_back(entry);
    return candidates;
}

std::vector<QcLimit> BaselineLimits(const std::vector<QcEntry>& baseline, const std::string& basis,
                                    const std::vector<std::string>& quantities) {
    // The return value is discarded; the call is made to check each requested name before the
    // baseline size is tested.
    for (const std::string& quantity : quantities)
        QcQuantityIndex(quantity);
    // This counts whole entries. A quantity can still be skipped below if too few of these entries
    // have a value for it.
    if (baseline.size() < kMinimumBaselineEntries)
        throw QcError("a baseline needs at least " + std::to_string(kMinimumBaselineEntries) +
                      " entries that are not culled and whose evaluations passed; " + basis +
                      " has " + std::to_string(baseline.size()));
    // The pointers point into `baseline`, which outlives the loop, so SampleOf reads the entries
    // without copying them again.
    std::vector<const QcEntry*> used;
    std::vector<int64_t> ids;
    for (const QcEntry& entry : baseline) {
        used.push_back(&entry);
        ids.push_back(entry.id);
    }
    std::vector<QcLimit> limits;
    for (size_t q = 0; q < QcTrackedQuantities().size(); ++q) {
        const std::string& quantity = QcTrackedQuantities()[q].name;
        const Sample sample = SampleOf(used, q);
        // A requested quantity with too few values gets no limit and raises no error. The result
        // can therefore be shorter than `quantities`, or even empty.
        if (!Wanted(quantities, quantity) || sample.values.size() < kMinimumQuantityValues)
            continue;
        QcLimit limit = LimitFromSample(quantity, sample);
        limit.basis = basis;
        // Every limit from one call records the same entry ids and the same time span.
        limit.baselineEntries = ids;
        limit.baselineFrom = baseline.front().acquired;
        limit.baselineTo = baseline.back().acquired;
        limits.push_back(limit);
    }
    return limits;
}

namespace {

bool HasLimit(const std::vector<QcLimit>& limits, const std::string& quantity) {
    return std::any_of(limits.begin(), limits.end(),
                       [&](const QcLimit& limit) { return limit.quantity == quantity; });
}

// The retired limit's baseline made again for `successor`; nothing when its entries are
// not all still in the history, passed and not culled.
std::optional<QcLimit> RebuiltLimit(const QcLimit& retired, const std::string& successor,
                                    const std::vector<QcEntry>& entries) {
    std::vector<QcEntry> baseline;
    for (const QcEntry& entry : BaselineCandidates(entries))
        if (std::find(retired.baselineEntries.begin(), retired.baselineEntries.end(), entry.id) !=
            retired.baselineEntries.end())
            baseline.push_back(entry);
    // Every id of the old baseline must still be a candidate; a culled, failed or removed entry
    // makes the counts differ, and then nothing is rebuilt. An old limit with no ids, like those
    // SetLimit makes, is never rebuilt.
    if (retired.baselineEntries.empty() || baseline.size() != retired.baselineEntries.size())
        return std::nullopt;
    // This can still throw QcError if the old baseline itself had fewer entries than the minimum.
    const std::vector<QcLimit> limits = BaselineLimits(baseline, retired.basis, {successor});
    // The result is empty when the successor has too few values among these entries.
    if (limits.empty())
        return std::nullopt;
    return limits.front();
}

}  // namespace

RetiredLimitsOutcome ReplaceRetiredLimits(const std::string& detector,
                                          const std::vector<QcLimit>& retired,
                                          const std::vector<QcLimit>& current,
                                          const std::vector<QcEntry>& entries, bool saving) {
    // If any retired limit that leads to this successor was set by hand, nothing is rebuilt from a
    // baseline for it, and the note tells the user to set its limits.
    const auto setByHand = [&](const std::string& successor) {
        return std::any_of(retired.begin(), retired.end(), [&](const QcLimit& limit) {
            return SuccessorOf(limit.quantity) == successor && limit.source != "baseline";
        });
    };
    RetiredLimitsOutcome outcome;
    for (const QcLimit& old : retired) {
        const std::string successor = SuccessorOf(old.quantity);
        // A retired limit is passed over when it has no successor, when the current limits already
        // cover the successor, or when an earlier pass of this loop already rebuilt one for it. At
        // most one replacement is therefore made per successor.
        if (successor.empty() || HasLimit(current, successor) ||
            HasLimit(outcome.replacements, successor))
            continue;
        const std::optional<QcLimit> rebuilt =
            setByHand(successor) ? std::nullopt : RebuiltLimit(old, successor, entries);
        const std::string which = "Detector " + detector + ": the limits of " + old.quantity;
        // `saving` only chooses the note's wording; a rebuilt limit is added to the replacements
        // either way.
        if (!rebuilt)
            outcome.notes.push_back(which + " are no longer checked, as xrayutils now tracks " +
                                    successor + " instead; set its limits with qc limits " +
                                    "--detector " + detector + " --set " + successor +
                                    "=LOW:HIGH or from a baseline.");
        else if (saving)
            outcome.notes.push_back(which + " gave way to limits of " + successor +
                                    " from the same baseline, as xrayutils now tracks it.");
        else
            outcome.notes.push_back(which +
                                    " are no longer checked; the next command that "
                                    "changes the history makes limits of " +
                                    successor +
                                    ", which xrayutils now tracks, from the same baseline.");
        if (rebuilt)
            outcome.replacements.push_back(*rebuilt);
    }
    return outcome;
}

bool WithinLimit(double value, const QcLimit& limit) {
    // A missing bound means no bound, so a one-sided limit checks only one side. The bounds are
    // inclusive, and a NaN value fails any bound that is present.
    return (!limit.low || value >= *limit.low) && (!limit.high || value <= *limit.high);
}

QcLimit SetLimit(const std::string& quantity, std::optional<double> low,
                 std::optional<double> high) {
    // The return value is discarded; the call is made only to check the name.
    QcQuantityIndex(quantity);
    const bool finite = (!low || std::isfinite(*low)) && (!high || std::isfinite(*high));
    // Refused are no bound at all, an infinite or NaN bound, and LOW not below HIGH. For example,
    // 2:2 and 3:1 fail, while 2: and :2 pass.
    if ((!low && !high) || !finite || (low && high && !(*low < *high)))
        throw QcError("the limits of " + quantity +
                      " must be LOW:HIGH, LOW: or :HIGH, numbers with LOW below HIGH");
    QcLimit limit;
    limit.quantity = quantity;
    limit.low = low;
    limit.high = high;
    limit.source = "set";
    limit.basis = "set by hand";
    return limit;
}

QcEntryCheck CheckEntry(const QcEntry& entry, const std::vector<QcLimit>& limits) {
    QcEntryCheck check;
    check.entry = entry.id;
    check.acquired = entry.acquired;
    // There is one check per tracked quantity, in tracked order, whether or not a limit exists for
    // it. Any quantity that is outside clears withinLimits.
    for (size_t q = 0; q < QcTrackedQuantities().size(); ++q) {
        check.quantities.push_back(CheckQuantity(entry, q, limits));
        if (check.quantities.back().status == QcStatus::kOutside)
            check.withinLimits = false;
    }
    return check;
}

std::string OutsideSince(const std::vector<QcEntry>& entries, const std::vector<QcLimit>& limits,
                         size_t quantity) {
    std::string since;
    // Walks back from the last entry. Culled entries are passed over, an unchecked status neither
    // ends the run nor moves its start, and the first within status ends the walk. For example,
    // with oldest-first statuses within, outside, unchecked, outside, the result is the second
    // entry's acquisition time.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->culled)
            continue;
        const QcStatus status = CheckQuantity(*entry, quantity, limits).status;
        if (status == QcStatus::kWithin)
            break;
        if (status == QcStatus::kOutside)
            since = entry->acquired;
    }
    // The result is empty when the latest checked status is within, or when no entry is outside.
    return since;
}

Json CheckJson(const QcEntryCheck& check, const std::vector<QcTrend>& trends) {
    Json quantities = Json::array();
    for (const QcQuantityCheck& c : check.quantities) {
        Json q{{"quantity", c.quantity},
               {"value", OptionalNumber(c.value)},
               {"low", c.limit ? OptionalNumber(c.limit->low) : Json()},
               {"high", c.limit ? OptionalNumber(c.limit->high) : Json()},
               {"within",
                c.status == QcStatus::kUnchecked ? Json() : Json(c.status == QcStatus::kWithin)},
               {"sigmas_from_mean", OptionalNumber(c.sigmasFromMean)}};
        AddTrendJson(q, c.quantity, trends);
        // An outside quantity without a value is a failed evaluation, so its failure text goes out
        // as "error".
        if (c.status == QcStatus::kOutside && !c.value)
            q["error"] = c.reason;
        quantities.push_back(std::move(q));
    }
    return Json{{"entry", check.entry},
                {"acquired", check.acquired},
                {"within_limits", check.withinLimits},
                {"quantities", std::move(quantities)}};
}

Json LimitsJson(const std::vector<QcLimit>& limits) {
    Json all = Json::array();
    for (const QcLimit& limit : limits)
        all.push_back(Json{{"quantity", limit.quantity},
                           {"low", OptionalNumber(limit.low)},
                           {"high", OptionalNumber(limit.high)},
                           {"mean", OptionalNumber(limit.mean)},
                           {"s", OptionalNumber(limit.s)},
                           {"source", SourceJson(limit)}});
    return all;
}

}  // namespace xrayutils
