#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/MultipletFit.h"
#include "sim/CountGenerator.h"

namespace xray {

namespace {

const std::vector<MultipletLine> kDoublet = {{7.47815, 1.0}, {7.46089, 0.51}};
const std::vector<MultipletLine> kSingle = {{8.26466, 1.0}};
constexpr double kStep = 0.01;

MultipletFit Truth(double background, double slope, double area, double shift, double sigma) {
    MultipletFit t;
    t.background = background;
    t.backgroundSlope = slope;
    t.area = area;
    t.shift = shift;
    t.sigma = sigma;
    return t;
}

// The model's own counts over `count` channels from `first` keV.
std::vector<double> ModelCounts(const MultipletFit& truth, const std::vector<MultipletLine>& lines,
                                double first, int32_t count) {
    std::vector<double> counts(count);
    for (int32_t i = 0; i < count; ++i)
        counts[i] = MultipletModel(truth, lines, first + kStep * i, kStep);
    return counts;
}

SpectrumRegion RegionOf(const std::vector<double>& counts, double first) {
    return SpectrumRegion{counts.data(), static_cast<int32_t>(counts.size()), first, kStep};
}

void ExpectParameters(const MultipletFit& fit, const MultipletFit& truth, double relative) {
    EXPECT_NEAR(fit.background, truth.background, relative * truth.background);
    EXPECT_NEAR(fit.backgroundSlope, truth.backgroundSlope, relative * 1e3);
    EXPECT_NEAR(fit.area, truth.area, relative * truth.area);
    EXPECT_NEAR(fit.shift, truth.shift, relative * 1e-2);
    EXPECT_NEAR(fit.sigma, truth.sigma, relative * truth.sigma);
}

TEST(MultipletFitTest, ExactModelCountsComeBackToManyDigits) {
    const MultipletFit doublet = Truth(40.0, -30.0, 2e5, 0.0123, 0.061);
    const std::vector<double> d = ModelCounts(doublet, kDoublet, 7.10, 76);
    const MultipletFit fit = FitMultiplet(RegionOf(d, 7.10), kDoublet);
    ExpectParameters(fit, doublet, 1e-8);
    EXPECT_LT(fit.chiSquare, 1e-12);
    EXPECT_EQ(fit.degreesOfFreedom, 71);

    const MultipletFit single = Truth(3.0, 5.0, 5e3, -0.031, 0.072);
    const std::vector<double> s = ModelCounts(single, kSingle, 7.98, 59);
    ExpectParameters(FitMultiplet(RegionOf(s, 7.98), kSingle), single, 1e-8);
}

// Counts integrated over channels of 1.5 line widths: the sampled model must take the channel's
// h^2 / 12 off the variance (without it sigma would come out 1.8 % wide).
TEST(MultipletFitTest, CountsIntegratedOverWideChannelsGiveTheLineWidth) {
    const double sigma = 1.5 * kStep, centre = 8.26466 + 0.0037, first = 8.1;
    std::vector<double> counts(31);
    for (size_t i = 0; i < counts.size(); ++i) {
        const double lower = first + kStep * (i - 0.5), upper = lower + kStep;
        const double scale = 1 / (sigma * std::sqrt(2.0));
        counts[i] =
            7.0 + 0.5e5 * (std::erf((upper - centre) * scale) - std::erf((lower - centre) * scale));
    }
    const MultipletFit fit = FitMultiplet(RegionOf(counts, first), kSingle);
    EXPECT_NEAR(fit.sigma, sigma, 2e-4 * sigma);
    EXPECT_NEAR(fit.shift, 0.0037, 1e-8);
    EXPECT_NEAR(fit.area, 1e5, 1e-4 * 1e5);
}

// Counting statistics of one Gaussian of N counts on a negligible background: the errors the
// covariance gives must be those of the centroid sigma / sqrt(N), the width sigma / sqrt(2N)
// and the area sqrt(N).
TEST(MultipletFitTest, ErrorsOfACleanLineAreThoseOfCountingStatistics) {
    const double n = 2e4, sigma = 0.064;
    const MultipletFit truth = Truth(0.01, 0.0, n, 0.0, sigma);
    const std::vector<double> counts = ModelCounts(truth, kSingle, 7.90, 74);
    const MultipletFit fit = FitMultiplet(RegionOf(counts, 7.90), kSingle);
    EXPECT_NEAR(fit.sigmaError, sigma / std::sqrt(2 * n), 0.03 * sigma / std::sqrt(2 * n));
    EXPECT_NEAR(fit.shiftError, sigma / std::sqrt(n), 0.03 * sigma / std::sqrt(n));
    EXPECT_NEAR(fit.areaError, std::sqrt(n), 0.03 * std::sqrt(n));
}

struct Spread {
    double mean = 0.0, deviation = 0.0, meanError = 0.0;
};

// Fits of `repeats` Poisson draws of the model: each parameter's mean and spread, and the mean
// error the fits report.
template <typename Value, typename Error>
Spread Repeat(const MultipletFit& truth, int repeats, Value value, Error error) {
    CountGenerator generator(20261208);
    const std::vector<double> mean = ModelCounts(truth, kDoublet, 7.10, 76);
    double sum = 0.0, square = 0.0, errors = 0.0;
    for (int r = 0; r < repeats; ++r) {
        std::vector<double> counts(mean.size());
        for (size_t i = 0; i < counts.size(); ++i)
            counts[i] = static_cast<double>(generator.Poisson(mean[i]));
        const MultipletFit fit = FitMultiplet(RegionOf(counts, 7.10), kDoublet);
        sum += value(fit);
        square += value(fit) * value(fit);
        errors += error(fit);
    }
    Spread s;
    s.mean = sum / repeats;
    s.deviation = std::sqrt(square / repeats - s.mean * s.mean);
    s.meanError = errors / repeats;
    return s;
}

// The spread of 400 repeats is known to 3.5 %; the means to a twentieth of the spread.
TEST(MultipletFitTest, RepeatsScatterAsReportedAndAverageToTheTruth) {
    const MultipletFit truth = Truth(4.0, -2.0, 2e4, 0.004, 0.062);
    const auto sigma = [](const MultipletFit& f) { return f.sigma; };
    const Spread width =
        Repeat(truth, 400, sigma, [](const MultipletFit& f) { return f.sigmaError; });
    EXPECT_NEAR(width.meanError / width.deviation, 1.0, 0.15);
    EXPECT_NEAR(width.mean, truth.sigma, 4 * width.deviation / 20);
    const Spread shift = Repeat(
        truth, 400, [](const MultipletFit& f) { return f.shift; },
        [](const MultipletFit& f) { return f.shiftError; });
    EXPECT_NEAR(shift.meanError / shift.deviation, 1.0, 0.15);
    EXPECT_NEAR(shift.mean, truth.shift, 4 * shift.deviation / 20);
}

// 300 counts on half a count per channel: weighting by the observed counts would lose tens of
// counts; the likelihood keeps the area's mean within its standard error of the mean.
TEST(MultipletFitTest, FewCountsGiveAnUnbiasedArea) {
    const MultipletFit truth = Truth(0.5, 0.0, 300.0, 0.0, 0.062);
    const Spread area = Repeat(
        truth, 400, [](const MultipletFit& f) { return f.area; },
        [](const MultipletFit& f) { return f.areaError; });
    EXPECT_NEAR(area.mean, truth.area, 4 * area.deviation / 20);
    EXPECT_NEAR(area.meanError / area.deviation, 1.0, 0.15);
}

void ExpectRefusal(const std::vector<double>& counts, const std::string& fragment) {
    try {
        FitMultiplet(RegionOf(counts, 7.10), kDoublet);
        ADD_FAILURE() << "expected MultipletFitError: " << fragment;
    } catch (const MultipletFitError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(fragment));
    }
}

TEST(MultipletFitTest, RefusesRegionsWithoutALine) {
    ExpectRefusal(std::vector<double>(7, 100.0), "the region has 7 channels, fewer than 8");
    ExpectRefusal(std::vector<double>(60, 0.0), "(no line)");
    std::vector<double> negative(60, 5.0);
    negative[12] = -1.0;
    ExpectRefusal(negative, "channel 12 of the region holds -1 counts");
    std::vector<double> valley(60);
    for (size_t i = 0; i < valley.size(); ++i)
        valley[i] = 50.0 + (i - 30.0) * (i - 30.0);
    ExpectRefusal(valley, "(no line)");
}

}  // namespace

}  // namespace xray
