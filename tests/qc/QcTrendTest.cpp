// Trends and forecasts: the fit on lines of known slope, the window it takes, how it weighs,
// when it forecasts; and against the truth of simulated ice growing on a detector window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "emsa/EMSAReader.h"
#include "qc/QcControl.h"
#include "qc/QcTrend.h"
#include "record/IsoTime.h"
#include "sim/NiOxSimulation.h"
#include "sim/SimulatedEMSAFile.h"

namespace {

using namespace xrayutils;

const std::string kIce = "contamination.ice_nm";
const size_t kIceIndex = QcQuantityIndex(kIce);

// "2026-01-05T09:00:00" plus `days`.
std::string Acquired(int days) {
    const CivilDate d = CivilFromDays(DaysFromCivil(2026, 1, 5) + days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT09:00:00", d.year, d.month, d.day);
    return text;
}

QcEntry IceEntry(int64_t id, int days, std::optional<double> ice, std::optional<double> error) {
    QcEntry e;
    e.id = id;
    e.acquired = Acquired(days);
    e.values.resize(QcTrackedQuantities().size());
    e.values[kIceIndex].value = ice;
    e.values[kIceIndex].error = error;
    return e;
}

// Weekly entries whose ice is `start` + `perWeek` x week, each counted to +-`error`.
std::vector<QcEntry> Line(int weeks, double start, double perWeek, double error) {
    std::vector<QcEntry> entries;
    for (int w = 0; w < weeks; ++w)
        entries.push_back(IceEntry(w + 1, 7 * w, start + perWeek * w, error));
    return entries;
}

QcLimit BaselineLimit(double low, double high, int lastBaselineDay) {
    QcLimit limit = SetLimit(kIce, low, high);
    limit.source = "baseline";
    limit.mean = 0.5 * (low + high);
    limit.s = (high - low) / 6;
    limit.baselineFrom = Acquired(0);
    limit.baselineTo = Acquired(lastBaselineDay);
    return limit;
}

TEST(QcTrendTest, AnExactLineGivesItsSlopeItsCountingErrorAndTheDayItReachesTheLimit) {
    // 1.4 nm a week is 6 nm per 30 days; the line reaches 30 nm on day 7 x 30 / 1.4 = 150.
    const std::vector<QcEntry> entries = Line(10, 0.0, 1.4, 2.0);
    const QcTrend trend = ComputeTrend(kIceIndex, entries, SetLimit(kIce, std::nullopt, 30.0), {});
    ASSERT_TRUE(trend.slope.has_value());
    EXPECT_NEAR(*trend.slope, 6.0, 1e-9);
    // sum w (t - tbar)^2 = 49 x 82.5 / 4 for weeks 0 to 9 and sigma 2.
    EXPECT_NEAR(*trend.slopeError, 30.0 / std::sqrt(49 * 82.5 / 4), 1e-9);
    EXPECT_TRUE(trend.weighted);
    EXPECT_NEAR(trend.scatterRatio, 0.0, 1e-9);
    EXPECT_EQ(trend.entries, 10u);
    EXPECT_TRUE(trend.sinceBasis.empty()) << "set by hand, no event: all entries";
    ASSERT_TRUE(trend.limitDay.has_value());
    EXPECT_NEAR(*trend.limitDay, DaysSinceEpoch(Acquired(150)), 1e-6);
    EXPECT_EQ(trend.limitSide, "upper");
    EXPECT_EQ(trend.LimitDate(), "2026-06-04");
    EXPECT_NEAR(trend.ValueAt(DaysSinceEpoch(Acquired(70))), 14.0, 1e-9);
    EXPECT_EQ(TrendText(trend, "nm"),
              "+6.0 \xC2\xB1 0.9 nm per 30 days; upper limit reached around 2026-06-04");

    // Falling towards a lower limit; a limit on the other side alone forecasts nothing.
    const std::vector<QcEntry> falling = Line(10, 0.0, -1.4, 2.0);
    const QcTrend down = ComputeTrend(kIceIndex, falling, SetLimit(kIce, -30.0, 30.0), {});
    EXPECT_EQ(down.limitSide, "lower");
    EXPECT_NEAR(*down.limitDay, DaysSinceEpoch(Acquired(150)), 1e-6);
    EXPECT_FALSE(ComputeTrend(kIceIndex, falling, SetLimit(kIce, std::nullopt, 30.0), {}).limitDay);
    EXPECT_FALSE(ComputeTrend(kIceIndex, falling, std::nullopt, {}).limitDay) << "no limits";
}

TEST(QcTrendTest, TheWindowStartsAfterTheBaselineOrAtTheLastEventAndCountsOnlyKeptValues) {
    // Flat for the baseline (weeks 0 to 5), rising 1 nm a week after it.
    std::vector<QcEntry> entries;
    for (int w = 0; w < 14; ++w)
        entries.push_back(IceEntry(w + 1, 7 * w, w <= 5 ? 0.0 : w - 5.0, 1.0));
    const QcLimit limit = BaselineLimit(-5, 5, 35);
    QcTrend trend = ComputeTrend(kIceIndex, entries, limit, {});
    EXPECT_EQ(trend.sinceBasis, "the end of the baseline");
    EXPECT_EQ(trend.since, Acquired(35));
    EXPECT_EQ(trend.entries, 8u) << "weeks 6 to 13";
    EXPECT_NEAR(*trend.slope, 30.0 / 7, 1e-9);
    EXPECT_EQ(TrendWindowText(trend), "8 entries since the end of the baseline");

    // A culled outlier and an entry without a value do not count.
    entries[9].culled = true;
    entries[9].values[kIceIndex].value = 100.0;
    entries[10].values[kIceIndex] = QcValue{};
    trend = ComputeTrend(kIceIndex, entries, limit, {});
    EXPECT_EQ(trend.entries, 6u);
    EXPECT_NEAR(*trend.slope, 30.0 / 7, 1e-9);

    // An event after the baseline starts the window at its time, the entry then included.
    QcEvent event;
    event.id = 4;
    event.at = Acquired(11 * 7);
    trend = ComputeTrend(kIceIndex, entries, limit, {event});
    EXPECT_EQ(trend.sinceBasis, "event 4");
    EXPECT_EQ(trend.entries, 3u) << "weeks 11 to 13";
    EXPECT_FALSE(trend.slope.has_value()) << "fewer than 4 entries";
    EXPECT_EQ(TrendText(trend, "nm"), "too few entries for a trend (3 entries since event 4)");
    const Json json = CheckJson(CheckEntry(entries.back(), {limit}), {trend});
    const Json& ice = json["quantities"][kIceIndex];
    EXPECT_TRUE(ice["trend_per_30_days"].is_null());
    EXPECT_TRUE(ice["trend_error_per_30_days"].is_null());
    EXPECT_TRUE(ice["limit_reached_around"].is_null());

    // An event before the end of the baseline changes nothing.
    event.at = Acquired(14);
    EXPECT_EQ(ComputeTrend(kIceIndex, entries, limit, {event}).sinceBasis,
              "the end of the baseline");
}

TEST(QcTrendTest, ScatterBeyondTheErrorsWidensTheSlopeErrorAndMissingErrorsWeighAlike) {
    // Alternating +-3 about a line of 1 a week, each counted to +-1: chi^2/dof well above 1.
    std::vector<QcEntry> entries = Line(8, 0.0, 1.0, 1.0);
    for (size_t k = 0; k < entries.size(); ++k)
        *entries[k].values[kIceIndex].value += k % 2 == 0 ? 3.0 : -3.0;
    const QcTrend scattered = ComputeTrend(kIceIndex, entries, std::nullopt, {});
    const double counting = 30.0 / std::sqrt(49 * 42.0);  // weeks 0 to 7, sigma 1
    EXPECT_GT(scattered.scatterRatio, 2.0);
    EXPECT_NEAR(*scattered.slopeError, counting * scattered.scatterRatio, 1e-9);

    // Scatter within the errors keeps the counting error: a lucky window does not narrow it.
    const QcTrend exact = ComputeTrend(kIceIndex, Line(8, 0.0, 1.0, 1.0), std::nullopt, {});
    EXPECT_NEAR(*exact.slopeError, counting, 1e-9);

    // One entry without an error: every entry weighs alike, the error from the scatter alone.
    entries[3].values[kIceIndex].error.reset();
    const QcTrend alike = ComputeTrend(kIceIndex, entries, std::nullopt, {});
    EXPECT_FALSE(alike.weighted);
    EXPECT_NEAR(*alike.slope, *scattered.slope, 1e-9) << "equal errors weigh alike anyway";
    EXPECT_NEAR(*alike.slopeError, counting * scattered.scatterRatio, 1e-9);
}

TEST(QcTrendTest, AForecastNeedsASlopeBeyondTwoSigmaAndALineInsideTheLimitAtFirst) {
    const QcLimit upper = SetLimit(kIce, std::nullopt, 30.0);
    // 0.1 nm a week counted to +-5: the slope is well within 2 sigma of zero.
    EXPECT_FALSE(ComputeTrend(kIceIndex, Line(10, 0.0, 0.1, 5.0), upper, {}).limitDay);
    // Above the limit from the first entry on: nothing left to forecast.
    EXPECT_FALSE(ComputeTrend(kIceIndex, Line(10, 40.0, 1.4, 2.0), upper, {}).limitDay);
    // Crossed within the window: the day it was reached.
    const QcTrend crossed = ComputeTrend(kIceIndex, Line(10, 20.0, 2.0, 0.5), upper, {});
    EXPECT_NEAR(*crossed.limitDay, DaysSinceEpoch(Acquired(35)), 1e-6);
    // Too far ahead to mean anything.
    EXPECT_FALSE(ComputeTrend(kIceIndex, Line(10, 0.0, 0.01, 0.001), upper, {}).limitDay);
}

TEST(QcTrendTest, ValuesAreRoundedToTheirErrors) {
    EXPECT_EQ(ValueWithError(4.137, 0.62), "+4.1 \xC2\xB1 0.6");
    EXPECT_EQ(ValueWithError(4.137, 0.162), "+4.14 \xC2\xB1 0.16");
    EXPECT_EQ(ValueWithError(-0.0131, 0.0121), "-0.013 \xC2\xB1 0.012");
    EXPECT_EQ(ValueWithError(-2.4, 31.0), "-2 \xC2\xB1 31");
    EXPECT_EQ(ValueWithError(0.004, 0.6), "0.0 \xC2\xB1 0.6") << "no sign on a rounded zero";
    EXPECT_EQ(ValueWithError(-0.04, 0.6), "0.0 \xC2\xB1 0.6");
    EXPECT_EQ(ValueWithError(7.25, 0.96, false), "7.2 \xC2\xB1 1.0");
}

TEST(QcControlTest, OutsideSinceIsTheStartOfTheLatestRunOutside) {
    std::vector<QcEntry> entries = Line(8, 0.0, 0.0, 1.0);
    for (int k : {2, 5, 6, 7})
        entries[k].values[kIceIndex].value = 50.0;
    entries[6].values[kIceIndex] = QcValue{};  // not evaluated: breaks no run
    const std::vector<QcLimit> limits = {SetLimit(kIce, -10.0, 10.0)};
    EXPECT_EQ(OutsideSince(entries, limits, kIceIndex), Acquired(35));
    entries.back().culled = true;
    EXPECT_EQ(OutsideSince(entries, limits, kIceIndex), Acquired(35)) << "week 5 still counts";
    entries[5].values[kIceIndex].value = 0.0;
    EXPECT_EQ(OutsideSince(entries, limits, kIceIndex), "") << "the latest kept is within";
    EXPECT_EQ(OutsideSince(entries, {}, kIceIndex), "") << "no limits";
}

// Simulated weekly 1000 s spectra of a detector whose ice grows by 5 nm per 30 days after a
// baseline of 8 weeks, each recorded as `qc add` records it.
class SimulatedIceTest : public ::testing::Test {
  protected:
    static constexpr double kGrowth = 5.0;  // nm per 30 days
    static constexpr int kBaseline = 8;

    static QcEntry Week(int history, int week) {
        xray::NiOxSimulationParameters p;
        p.liveTime = 1000.0;
        p.realTime = 1100.0;
        p.iceThickness = std::max(0, week - kBaseline + 1) * 7 * kGrowth / 30;
        p.generatorState = static_cast<uint64_t>(31 + 1000 * history + week);
        const std::optional<xray::CalendarTime> time = ParseIsoTime(Acquired(7 * week));
        const std::string text =
            xray::WriteSimulatedEMSAText(xray::SimulateNiOxSpectrum(p), "week", *time);
        QcEntry entry =
            NewQcEntry("EDS", Acquired(7 * week), "",
                       EvaluateSpectrum(AsImported("week.msa", xray::ReadSpectrum({"week", text})),
                                        QcSelection(std::nullopt), std::nullopt));
        entry.id = week + 1;
        entry.reference = week == 0;
        return entry;
    }
};

// Twelve weekly entries after the baseline, six histories: each trend within 3 of its errors
// of the truth, their mean within 1.5 nm per 30 days of it, and the day the ice crosses the
// upper limit forecast within three weeks in the median. The true crossing is where the
// simulated ice reaches the limit less the baseline's mean, which carries the reference's
// own noise that every measured ice shares.
TEST_F(SimulatedIceTest, TrendAndForecastFollowTheTruth) {
    constexpr int kHistories = 6;
    double sum = 0.0;
    std::vector<double> misses;
    for (int h = 0; h < kHistories; ++h) {
        std::vector<QcEntry> entries;
        for (int w = 0; w < kBaseline + 12; ++w)
            entries.push_back(Week(h, w));
        ComputeTrackedValues(entries);
        const std::vector<QcEntry> baseline(entries.begin(), entries.begin() + kBaseline);
        const std::vector<QcLimit> limits = BaselineLimits(baseline, "first 8", {kIce});
        const QcTrend trend = ComputeTrend(kIceIndex, entries, limits[0], {});
        ASSERT_TRUE(trend.slope) << h;
        EXPECT_EQ(trend.entries, 12u);
        EXPECT_NEAR(*trend.slope, kGrowth, 3 * *trend.slopeError) << "history " << h;
        sum += *trend.slope;
        const double start = DaysSinceEpoch(Acquired(7 * (kBaseline - 1)));
        const double crossing = start + (*limits[0].high - *limits[0].mean) * 30 / kGrowth;
        misses.push_back(trend.limitDay ? std::abs(*trend.limitDay - crossing) : 1e9);
    }
    EXPECT_NEAR(sum / kHistories, kGrowth, 1.5);
    std::sort(misses.begin(), misses.end());
    EXPECT_LE(misses[kHistories / 2], 21.0);
}

}  // namespace
