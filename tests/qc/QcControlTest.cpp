// Control limits, checks and the tracked values of records, on plain values: no database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "qc/QcControl.h"

namespace {

using namespace xrayutils;
using ::testing::HasSubstr;

// Keys of tracked quantities as QcTrackedQuantities names them. Entry never fills kSolidAngle, so
// it stands for a quantity with no data.
const std::string kResolution = "detector_resolution.fwhm_mn_ka_ev";
const std::string kHoles = "inverse_hole_count.value";
const std::string kIce = "contamination.ice_nm";
const std::string kSolidAngle = "solid_angle_sr.value";

// Position of a quantity in QcTrackedQuantities. Both an entry's values and a check's quantities
// are indexed by it.
size_t Index(const std::string& quantity) {
    return QcQuantityIndex(quantity);
}

// An entry with a resolution, an inverse hole count with its error, and an ice layer
// against the reference (none for the reference itself).
QcEntry Entry(int64_t id, double resolution, double holes, double holesError,
              std::optional<double> ice) {
    // The timestamp is built from the id as a single digit, so only ids 1 to 9 keep its form. A
    // record whose errors object is empty counts as an entry whose evaluations passed.
    QcEntry e;
    e.id = id;
    e.acquired = "2026-01-0" + std::to_string(id) + "T09:00:00";
    e.record = Json{{"errors", Json::object()}};
    // One default QcValue, holding no value, per tracked quantity. Only the resolution, the hole
    // count and the ice are filled in.
    e.values.resize(QcTrackedQuantities().size());
    // The resolution gets no error, so its limits rest on the spread alone.
    e.values[Index(kResolution)].value = resolution;
    e.values[Index(kHoles)] = QcValue{holes, holesError, ""};
    // Ice is given an error of 0.5. An entry with no ice is marked as the reference that
    // contamination is measured against.
    if (ice)
        e.values[Index(kIce)] = QcValue{*ice, 0.5, ""};
    else
        e.reference = true;
    return e;
}

// Five entries, the first being the reference. Resolutions are 130, 131, 129, 130, 130 and hole
// counts 50, 50.1, 49.9, 50, 50. The other four have ice 0.2, -0.4, 0.1, 0.1.
std::vector<QcEntry> Baseline() {
    return {Entry(1, 130.0, 50.0, 2.0, std::nullopt), Entry(2, 131.0, 50.1, 2.0, 0.2),
            Entry(3, 129.0, 49.9, 2.0, -0.4), Entry(4, 130.0, 50.0, 2.0, 0.1),
            Entry(5, 130.0, 50.0, 2.0, 0.1)};
}

// Throws instead of returning nothing, so a test can prove a quantity has no limit by expecting
// the throw.
const QcLimit& LimitOf(const std::vector<QcLimit>& limits, const std::string& quantity) {
    for (const QcLimit& limit : limits)
        if (limit.quantity == quantity)
            return limit;
    throw std::runtime_error("no limit of " + quantity);
}

// Resolutions 130, 131, 129, 130, 130 spread by sqrt(0.5) with no counting error given;
// hole counts spread by 0.07 but each counted to +-2, so s is the counting error.
TEST(QcControlTest, BaselineLimitsTakeTheLargerOfSpreadAndCountingError) {
    // "first 5" is only the basis text stored on each limit.
    const std::vector<QcLimit> limits = BaselineLimits(Baseline(), "first 5");
    const QcLimit& resolution = LimitOf(limits, kResolution);
    // The deviations 0, 1, -1, 0, 0 give a sample variance of 2/4 about the mean of 130.
    EXPECT_DOUBLE_EQ(*resolution.mean, 130.0);
    EXPECT_DOUBLE_EQ(*resolution.s, std::sqrt(0.5));
    // The limits lie three s on either side of the mean.
    EXPECT_DOUBLE_EQ(*resolution.low, 130.0 - 3 * std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(*resolution.high, 130.0 + 3 * std::sqrt(0.5));
    EXPECT_EQ(resolution.source, "baseline");
    EXPECT_EQ(resolution.count, 5);
    EXPECT_EQ(resolution.basis, "first 5");
    EXPECT_EQ(resolution.baselineEntries, (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(resolution.baselineFrom, "2026-01-01T09:00:00");
    EXPECT_EQ(resolution.baselineTo, "2026-01-05T09:00:00");

    const QcLimit& holes = LimitOf(limits, kHoles);
    EXPECT_NEAR(*holes.mean, 50.0, 1e-12);
    // The hole counts spread by sqrt(0.02/4) = 0.07, which is less than their counting error of 2.
    // So s is 2, and the low limit is 50 - 3*2 = 44.
    EXPECT_DOUBLE_EQ(*holes.s, 2.0) << "not the lucky spread of 0.07";
    EXPECT_NEAR(*holes.low, 44.0, 1e-12);

    const QcLimit& ice = LimitOf(limits, kIce);
    EXPECT_EQ(ice.count, 4) << "the reference has no ice against itself";
    EXPECT_NEAR(*ice.mean, 0.0, 1e-12);
    // Ice deviations of 0.2, -0.4, 0.1, 0.1 about a mean of 0 give sqrt(0.22/3) = 0.27. That is
    // below the 0.5 error, so s is 0.5.
    EXPECT_DOUBLE_EQ(*ice.s, std::max(std::sqrt(0.22 / 3), 0.5));

    for (const QcLimit& limit : limits)
        EXPECT_NE(limit.quantity, kSolidAngle) << "no values, no limits";
    // Only the resolution, the hole count and the ice have values, so there are three limits.
    EXPECT_EQ(limits.size(), 3u);
}

// Entry 6 is culled, and entry 7 has a failed evaluation under its record's errors.
// BaselineCandidates drops both, leaving the five baseline entries and an unchanged mean.
TEST(QcControlTest, ABaselineLeavesCulledAndFailedEntriesOutAndNeedsFiveOthers) {
    std::vector<QcEntry> baseline = Baseline();
    baseline.push_back(Entry(6, 150.0, 20.0, 2.0, 9.0));
    baseline.back().culled = true;
    baseline.push_back(Entry(7, 150.0, 20.0, 2.0, 9.0));
    baseline.back().record["errors"]["mo_kl_ratio"] = "The net Mo L count, -2.0, is not positive.";
    EXPECT_EQ(BaselineCandidates(baseline).size(), 5u);
    EXPECT_DOUBLE_EQ(*LimitOf(BaselineLimits(BaselineCandidates(baseline), "b"), kResolution).mean,
                     130.0);

    // Culling a third entry leaves four, below the five required. The error quotes the basis text
    // and the count that remained.
    baseline[2].culled = true;
    try {
        BaselineLimits(BaselineCandidates(baseline), "the first 7 entries");
        FAIL() << "four entries that are not culled and passed make no baseline";
    } catch (const QcError& e) {
        EXPECT_THAT(e.what(), HasSubstr("at least 5 entries that are not culled and whose "
                                        "evaluations passed; the first 7 entries has 4"));
    }

    // Limits of the quantities asked for only.
    const std::vector<QcLimit> one = BaselineLimits(Baseline(), "b", {kHoles});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].quantity, kHoles);
    EXPECT_THROW(BaselineLimits(Baseline(), "b", {"holes"}), QcError);

    // One value of a quantity gives it no limits; the rest are still limited.
    baseline = Baseline();
    for (size_t k = 1; k < baseline.size(); ++k)
        baseline[k].values[Index(kHoles)] = QcValue{};
    const std::vector<QcLimit> limits = BaselineLimits(baseline, "b");
    EXPECT_EQ(limits.size(), 2u);
    EXPECT_THROW(LimitOf(limits, kHoles), std::runtime_error);
}

// A history from before the doublet fit has limits of the module's resolution; the new
// resolution takes their baseline, unless a hand-set limit says the lab chose otherwise.
TEST(QcControlTest, RetiredLimitsGiveTheirBaselineToTheQuantityThatReplacedThem) {
    // Two limits under retired names, built from the baseline but given a mean of 135, so a
    // replacement that copied the mean would show.
    QcLimit moduleFigure = BaselineLimits(Baseline(), "first 5", {kResolution}).front();
    moduleFigure.quantity = "energy_resolution.fwhm_mn_ka_ev";
    moduleFigure.mean = 135.0;
    QcLimit niKa = moduleFigure;
    niKa.quantity = "energy_resolution.fwhm_ni_ka_ev";

    // No current limits are passed, so kResolution has none of its own to keep.
    const RetiredLimitsOutcome carried =
        ReplaceRetiredLimits("EDS-1", {moduleFigure, niKa}, {}, Baseline(), true);
    ASSERT_EQ(carried.replacements.size(), 1u) << "one limit for the one successor";
    const QcLimit& rebuilt = carried.replacements.front();
    EXPECT_EQ(rebuilt.quantity, kResolution);
    EXPECT_DOUBLE_EQ(*rebuilt.mean, 130.0) << "from the entries' new values, not copied";
    EXPECT_EQ(rebuilt.baselineEntries, moduleFigure.baselineEntries);
    EXPECT_EQ(rebuilt.basis, "first 5");
    EXPECT_THAT(carried.notes.at(0), HasSubstr("gave way to limits of " + kResolution));

    // A hand-set kResolution limit among the current limits leaves nothing to replace and yields
    // no note.
    EXPECT_TRUE(ReplaceRetiredLimits("EDS-1", {moduleFigure}, {SetLimit(kResolution, {}, 140.0)},
                                     Baseline(), true)
                    .notes.empty())
        << "the new quantity already has limits";

    std::vector<QcEntry> culled = Baseline();
    culled[2].culled = true;
    const QcLimit byHand = SetLimit(kHoles, {}, 140.0);
    QcLimit moduleByHand = byHand;
    moduleByHand.quantity = "energy_resolution.fwhm_mn_ka_ev";
    // Two cases yield no replacement. In the first, the Mn Ka limit is a hand-set limit under the
    // retired name. In the second, only the Ni Ka limit is retired and entry 3 of the baseline is
    // culled. Each first note says the quantities are no longer checked and shows how to set
    // limits by hand.
    for (const auto& [retired, entries] :
         {std::pair{std::vector<QcLimit>{moduleByHand, niKa}, Baseline()},
          std::pair{std::vector<QcLimit>{niKa}, culled}}) {
        const RetiredLimitsOutcome kept = ReplaceRetiredLimits("EDS-1", retired, {}, entries, true);
        EXPECT_TRUE(kept.replacements.empty());
        EXPECT_THAT(kept.notes.at(0), HasSubstr("are no longer checked"));
        EXPECT_THAT(kept.notes.at(0), HasSubstr("--set " + kResolution + "=LOW:HIGH"));
    }
}

TEST(QcControlTest, LimitsSetByHandMayBeOneSidedAndHaveNoMean) {
    // A hand-set limit stores its bounds with source "set", and with no mean and no s.
    const QcLimit limit = SetLimit(kResolution, 120.0, 136.0);
    EXPECT_EQ(limit.quantity, kResolution);
    EXPECT_DOUBLE_EQ(*limit.low, 120.0);
    EXPECT_DOUBLE_EQ(*limit.high, 136.0);
    EXPECT_FALSE(limit.mean.has_value()) << "a tolerance has no mean";
    EXPECT_FALSE(limit.s.has_value());
    EXPECT_EQ(limit.source, "set");

    // A vendor's "at most 136 eV" is checked on its side only.
    const QcLimit atMost = SetLimit(kResolution, std::nullopt, 136.0);
    EXPECT_TRUE(WithinLimit(-1e9, atMost));
    EXPECT_TRUE(WithinLimit(136.0, atMost));
    EXPECT_FALSE(WithinLimit(136.1, atMost));
    const QcLimit atLeast = SetLimit(kSolidAngle, 0.1, std::nullopt);
    EXPECT_FALSE(WithinLimit(0.09, atLeast));
    EXPECT_TRUE(WithinLimit(1e9, atLeast));
    // At least one bound is required.
    EXPECT_THROW(SetLimit(kResolution, std::nullopt, std::nullopt), QcError);

    try {
        // An unknown quantity's error lists the tracked quantities, starting with detector
        // resolution and naming carbon contamination among them.
        SetLimit("energy_resolution.fwhm", 1, 2);
        FAIL() << "an unknown quantity";
    } catch (const QcError& e) {
        EXPECT_THAT(e.what(),
                    HasSubstr("unknown quantity \"energy_resolution.fwhm\"; the "
                              "tracked quantities are detector_resolution.fwhm_mn_ka_ev, "));
        EXPECT_THAT(e.what(), HasSubstr("contamination.carbon_nm"));
    }
    // Low must lie strictly below high, and a NaN bound is refused.
    EXPECT_THROW(SetLimit(kResolution, 136.0, 120.0), QcError);
    EXPECT_THROW(SetLimit(kResolution, 130.0, 130.0), QcError);
    EXPECT_THROW(SetLimit(kResolution, NAN, 130.0), QcError);
}

TEST(QcControlTest, ACheckSortsEveryQuantityIntoWithinOutsideOrUnchecked) {
    std::vector<QcLimit> limits = BaselineLimits(Baseline(), "b");
    limits.push_back(SetLimit(kSolidAngle, 0.1, 0.14));
    limits.push_back(SetLimit("fiori_pb.value", 10.0, 20.0));
    // Entry 9's resolution of 133 is (133 - 130)/sqrt(0.5) = 4.2 s above the mean, beyond 3. Its
    // hole count of 51 is (51 - 50)/2 = 0.5 s. Its ice of 0.3 is 0.6 s. The failed Fiori value
    // counts as outside, so the entry is not within limits.
    QcEntry entry = Entry(9, 133.0, 51.0, 2.0, 0.3);
    entry.values[Index("fiori_pb.value")].failure = "The background is empty.";

    const QcEntryCheck check = CheckEntry(entry, limits);
    EXPECT_EQ(check.entry, 9);
    EXPECT_FALSE(check.withinLimits);
    // Every tracked quantity gets a check in QcTrackedQuantities order, whether or not it has
    // limits.
    ASSERT_EQ(check.quantities.size(), QcTrackedQuantities().size());

    const QcQuantityCheck& resolution = check.quantities[Index(kResolution)];
    EXPECT_EQ(resolution.status, QcStatus::kOutside) << "3 above a mean of 130, s 0.71";
    EXPECT_DOUBLE_EQ(*resolution.sigmasFromMean, 3.0 / std::sqrt(0.5));
    const QcQuantityCheck& holes = check.quantities[Index(kHoles)];
    EXPECT_EQ(holes.status, QcStatus::kWithin);
    EXPECT_NEAR(*holes.sigmasFromMean, 0.5, 1e-12);
    // The solid angle has limits but no value.
    EXPECT_EQ(check.quantities[Index(kSolidAngle)].status, QcStatus::kUnchecked);
    EXPECT_EQ(check.quantities[Index(kSolidAngle)].reason, "not evaluated");
    const QcQuantityCheck& fiori = check.quantities[Index("fiori_pb.value")];
    EXPECT_EQ(fiori.status, QcStatus::kOutside) << "a failed evaluation is a finding";
    EXPECT_EQ(fiori.reason, "The background is empty.");
    const QcQuantityCheck& moKL = check.quantities[Index("mo_kl_ratio.value")];
    EXPECT_EQ(moKL.status, QcStatus::kUnchecked);
    EXPECT_EQ(moKL.reason, "no limits");

    // Within everywhere it is checked, and the reference's own contamination is unchecked.
    const QcEntryCheck reference = CheckEntry(Entry(1, 130.5, 49.0, 2.0, std::nullopt), limits);
    EXPECT_TRUE(reference.withinLimits);
    EXPECT_EQ(reference.quantities[Index(kIce)].status, QcStatus::kUnchecked);
    EXPECT_EQ(reference.quantities[Index(kIce)].reason, "the reference entry");

    // A limit of no width gives no distance in s, and only its own value is within it.
    QcLimit flatLimit = BaselineLimits(Baseline(), "b", {kResolution})[0];
    flatLimit.low = flatLimit.high = flatLimit.mean = 130.0;
    flatLimit.s = 0.0;
    const std::vector<QcLimit> flat = {flatLimit};
    EXPECT_FALSE(CheckEntry(Entry(2, 130.0, 50, 2, 0.0), flat)
                     .quantities[Index(kResolution)]
                     .sigmasFromMean.has_value());
    EXPECT_TRUE(CheckEntry(Entry(2, 130.0, 50, 2, 0.0), flat).withinLimits);
    EXPECT_FALSE(CheckEntry(Entry(2, 130.1, 50, 2, 0.0), flat).withinLimits);
}

TEST(QcControlTest, CheckAndLimitsJsonHaveTheirKeys) {
    const std::vector<QcLimit> limits = {SetLimit(kResolution, 120.0, 136.0),
                                         SetLimit("fiori_pb.value", 10.0, 20.0)};
    // A resolution of 140 against the hand-set range of 120 to 136 is outside. The hole count has
    // no limit, so its bounds and its within flag are null.
    QcEntry entry = Entry(7, 140.0, 50.0, 2.0, 0.0);
    entry.values[Index("fiori_pb.value")].failure = "The background is empty.";
    const Json check = CheckJson(CheckEntry(entry, limits));
    EXPECT_EQ(check["entry"], 7);
    EXPECT_EQ(check["acquired"], entry.acquired);
    EXPECT_EQ(check["within_limits"], false);
    ASSERT_EQ(check["quantities"].size(), QcTrackedQuantities().size());
    EXPECT_EQ(check["quantities"][Index(kResolution)], (Json{{"quantity", kResolution},
                                                             {"value", 140.0},
                                                             {"low", 120.0},
                                                             {"high", 136.0},
                                                             {"within", false},
                                                             {"sigmas_from_mean", nullptr},
                                                             {"trend_per_30_days", nullptr},
                                                             {"trend_error_per_30_days", nullptr},
                                                             {"limit_reached_around", nullptr}}))
        << "limits set by hand have no mean to measure a distance from; no trends given";
    EXPECT_EQ(check["quantities"][Index(kHoles)], (Json{{"quantity", kHoles},
                                                        {"value", 50.0},
                                                        {"low", nullptr},
                                                        {"high", nullptr},
                                                        {"within", nullptr},
                                                        {"sigmas_from_mean", nullptr},
                                                        {"trend_per_30_days", nullptr},
                                                        {"trend_error_per_30_days", nullptr},
                                                        {"limit_reached_around", nullptr}}));
    // A failed value adds its message under "error" and carries a null value.
    EXPECT_EQ(check["quantities"][Index("fiori_pb.value")]["error"], "The background is empty.");
    EXPECT_TRUE(check["quantities"][Index("fiori_pb.value")]["value"].is_null());

    QcLimit vendor = SetLimit(kResolution, std::nullopt, 136.0);
    vendor.setAt = "2026-03-01T10:00:00Z";
    // A hand-set limit's source is an object keyed "set" holding the time it was set. A baseline
    // limit's source is keyed "baseline" with the entry ids and the first and last times.
    EXPECT_EQ(LimitsJson({vendor})[0], (Json{{"quantity", kResolution},
                                             {"low", nullptr},
                                             {"high", 136.0},
                                             {"mean", nullptr},
                                             {"s", nullptr},
                                             {"source", {{"set", "2026-03-01T10:00:00Z"}}}}));
    const Json baseline = LimitsJson(BaselineLimits(Baseline(), "b", {kHoles}))[0];
    EXPECT_EQ(baseline["source"], (Json{{"baseline",
                                         {{"entries", {1, 2, 3, 4, 5}},
                                          {"from", "2026-01-01T09:00:00"},
                                          {"to", "2026-01-05T09:00:00"}}}}));
    EXPECT_NEAR(baseline["mean"].get<double>(), 50.0, 1e-12);
}

// A record of one spectrum: the energy resolution failed, a ratio is not finite, the solid
// angle was not selected.
TEST(QcControlTest, TrackedValuesComeFromTheRecordAndTheContamination) {
    // The hole count has uncertainty_1sigma 1.9 besides error_1sigma 1.5, while Fiori P/B has only
    // error_1sigma. The resolution's failure sits under errors, Mo K/L is null and the solid angle
    // is absent.
    const Json record = Json::parse(R"({
        "file": "a.msa", "name": "a",
        "inverse_hole_count": {"value": 48.5, "error_1sigma": 1.5, "error_2sigma": 3.0,
                               "error_3sigma": 4.5, "uncertainty_1sigma": 1.9},
        "fiori_pb": {"value": 6000.0, "error_1sigma": 50.0},
        "mo_kl_ratio": {"value": null, "error_1sigma": null},
        "errors": {"detector_resolution": "The Ni Ka line could not be measured."}})");
    xray::Contamination contamination;
    contamination.ice = 4.0;
    contamination.iceErrors = {0.5, 1.0, 1.5};
    contamination.carbon = NAN;
    // One QcValue per tracked quantity, merged from the record and the contamination.
    const std::vector<QcValue> values = TrackedValues(record, contamination);
    ASSERT_EQ(values.size(), QcTrackedQuantities().size());

    EXPECT_EQ(*values[Index(kHoles)].value, 48.5);
    EXPECT_EQ(*values[Index(kHoles)].error, 1.9) << "the counting uncertainty where there is one";
    EXPECT_FALSE(values[Index("fiori_pb.value")].error.has_value())
        << "a record from before the counting uncertainty has no error to bound limits by";
    EXPECT_EQ(values[Index(kResolution)].failure, "The Ni Ka line could not be measured.");
    EXPECT_FALSE(values[Index(kResolution)].value);
    // A null value becomes the failure "not a finite number", as the NaN carbon thickness does
    // below.
    EXPECT_EQ(values[Index("mo_kl_ratio.value")].failure, "not a finite number");
    EXPECT_FALSE(values[Index(kSolidAngle)].value);
    EXPECT_EQ(values[Index(kSolidAngle)].failure, "") << "not selected is not a failure";
    // Ice takes its value and the first of its three errors, the 1-sigma one.
    EXPECT_EQ(*values[Index(kIce)].value, 4.0);
    EXPECT_EQ(*values[Index(kIce)].error, 0.5);
    EXPECT_EQ(values[Index("contamination.carbon_nm")].failure, "not a finite number");

    // Without contamination, the ice has neither a value nor a failure, as for the reference
    // entry.
    const std::vector<QcValue> reference = TrackedValues(record, std::nullopt);
    EXPECT_FALSE(reference[Index(kIce)].value);
    EXPECT_EQ(reference[Index(kIce)].failure, "");
}

TEST(QcControlTest, AnEntrysJsonIsItsRecordWithTheHistorysKeys) {
    QcEntry entry = Entry(3, 130.0, 50.0, 2.0, 1.0);
    entry.detector = "EDS-1";
    entry.record = Json::parse(R"({"file": "a.msa", "name": "a", "errors": {}})");
    entry.contamination = xray::Contamination{1.0, {0.5, 1.0, 1.5}, -2.0, {0.1, 0.2, 0.3}};
    // The history's keys must come first in this order, followed by the record's own keys and then
    // contamination.
    const Json j = EntryJson(entry);
    std::vector<std::string> keys;
    for (const auto& item : j.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "detector", "acquired", "culled", "reference",
                                              "note", "recorded", "program_version", "file", "name",
                                              "errors", "contamination"}));
    // Each contamination layer is an object holding its value and its three errors. Carbon's -2.0
    // shows that a negative value is kept as it is.
    EXPECT_EQ(
        j["contamination"]["ice_nm"],
        (Json{
            {"value", 1.0}, {"error_1sigma", 0.5}, {"error_2sigma", 1.0}, {"error_3sigma", 1.5}}));
    EXPECT_EQ(j["contamination"]["carbon_nm"]["value"], -2.0);

    entry.contamination.reset();
    // Once the contamination is reset, the key stays and holds null.
    EXPECT_TRUE(EntryJson(entry)["contamination"].is_null());
}

}  // namespace
