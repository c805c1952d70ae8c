/*
 * Checks how ComputeCountRate turns live and real times into dead time and output count rate on a
 * four-channel spectrum of 1000 counts. It also checks that each figure resting on a missing,
 * non-positive, non-finite or inconsistent time is left empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "niox/CountRate.h"
#include "niox/NiOxEvaluation.h"

namespace xray {

namespace {

// The counts sum to 1000, so the output rate expected below is 1000 divided by the live time.
const std::vector<double> kCounts = {100.0, 250.0, 0.0, 650.0};

CountRate RateOf(std::optional<double> liveTime, std::optional<double> realTime) {
    return ComputeCountRate(NiOxSpectrum{kCounts.data(), 4, 0.0, 0.01}, liveTime, realTime);
}

TEST(CountRateTest, BothTimesGiveDeadTimeAndRate) {
    // Dead time (100 - 80) / 100 is 20 %; rate 1000 / 80 is 12.5 per second.
    const CountRate r = RateOf(80.0, 100.0);
    EXPECT_EQ(r.liveTime, 80.0);
    EXPECT_EQ(r.realTime, 100.0);
    EXPECT_DOUBLE_EQ(r.deadTimePercent.value_or(NAN), 20.0);
    EXPECT_DOUBLE_EQ(r.outputCountRate.value_or(NAN), 1000.0 / 80.0);
}

TEST(CountRateTest, FiguresWithoutUsableTimesAreAbsent) {
    const CountRate noReal = RateOf(50.0, std::nullopt);
    EXPECT_FALSE(noReal.deadTimePercent);
    EXPECT_DOUBLE_EQ(noReal.outputCountRate.value_or(NAN), 20.0);
    // Zero, negative, NaN and infinite times are each dropped, together with every figure that
    // needs them.
    const double unusable[] = {0.0, -1.0, NAN, INFINITY};
    for (double bad : unusable) {
        const CountRate r = RateOf(bad, 100.0);
        EXPECT_FALSE(r.liveTime) << bad;
        EXPECT_FALSE(r.deadTimePercent) << bad;
        EXPECT_FALSE(r.outputCountRate) << bad;
        EXPECT_FALSE(RateOf(50.0, bad).realTime) << bad;
    }
    // A real time shorter than the live time would give a negative dead time, so only the rate,
    // from the live time alone, remains.
    const CountRate shorter = RateOf(100.0, 90.0);
    EXPECT_FALSE(shorter.deadTimePercent) << "a real time below the live time";
    EXPECT_TRUE(shorter.outputCountRate);
}

}  // namespace

}  // namespace xray
