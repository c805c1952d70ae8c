#include "fit/MultipletFit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace xray {

namespace {

// kLowEnd and kHighEnd are the background at the region's first and last channel, so that
// keeping the background from going negative is keeping them at or above zero.
enum Parameter { kLowEnd = 0, kHighEnd, kArea, kShift, kSigma, kParameters };
using Vector = std::array<double, kParameters>;
using Matrix = std::array<Vector, kParameters>;

constexpr int32_t kMinimumChannels = 8;
constexpr double kModelFloor = 1e-3;           // counts: the least model a channel weighs with
constexpr double kStartBackgroundFloor = 0.5;  // counts per channel
constexpr double kLeastBackgroundFraction = 0.1;
constexpr int32_t kMaxTrials = 100;
constexpr double kInitialDamping = 1e-3;
constexpr double kMaxDamping = 1e12;
// Newton decrement g' C^-1 g below which the point lies within a hundredth of a standard error
// of the estimate; the full Newton step is then taken and the fit ends, a few hundred times
// closer still (exact model counts come back to eight digits or better).
constexpr double kDecrementTolerance = 1e-4;
// An accepted step that lowers the deviance by less than this cannot change the estimate by
// any statistically visible amount (the deviance rises by 1 at one standard error).
constexpr double kNegligibleDecrease = 1e-9;
constexpr double kInverseRootTwoPi = 0.3989422804014327;  // 1 / sqrt(2 pi)

struct Line {
    double energy;    // keV
    double fraction;  // of all the multiplet's counts
};

// The region and the lines as the model reads them.
struct Problem {
    const SpectrumRegion& region;
    std::vector<Line> lines;
    double reference;        // the first line's energy, where the background is anchored
    double channelVariance;  // h^2 / 12, keV^2

    Problem(const SpectrumRegion& r, const std::vector<MultipletLine>& multiplet)
        : region(r), reference(multiplet.front().energy), channelVariance(r.step * r.step / 12) {
        double total = 0.0;
        for (const MultipletLine& line : multiplet)
            total += line.intensity;
        for (const MultipletLine& line : multiplet)
            lines.push_back({line.energy, line.intensity / total});
    }
    double Energy(int32_t i) const { return region.firstEnergy + region.step * i; }
    // 0 at the first channel, 1 at the last.
    double Along(int32_t i) const { return i / (region.count - 1.0); }
    double Span() const { return Energy(region.count - 1) - Energy(0); }
    // Intensity-weighted mean and variance of the reference energies.
    double MeanEnergy() const;
    double EnergySpread() const;
};

double Problem::MeanEnergy() const {
    double mean = 0.0;
    for (const Line& line : lines)
        mean += line.fraction * line.energy;
    return mean;
}

double Problem::EnergySpread() const {
    const double mean = MeanEnergy();
    double spread = 0.0;
    for (const Line& line : lines)
        spread += line.fraction * (line.energy - mean) * (line.energy - mean);
    return spread;
}

// The lines' sampled density at one channel, times the channel width, and its first two
// moments about each line's centre: what the model and its derivatives are made of.
struct LineTerms {
    double shape = 0.0;   // h sum f_k N_k
    double first = 0.0;   // h sum f_k N_k d_k
    double second = 0.0;  // h sum f_k N_k d_k^2
};

LineTerms TermsAt(const std::vector<Line>& lines, double x, double shift, double variance,
                  double step) {
    const double scale = step * kInverseRootTwoPi / std::sqrt(variance);
    LineTerms t;
    for (const Line& line : lines) {
        const double d = x - line.energy - shift;
        const double density = line.fraction * scale * std::exp(-d * d / (2 * variance));
        t.shape += density;
        t.first += density * d;
        t.second += density * d * d;
    }
    return t;
}

// The lines' sampled densities h f_k N(x_i) at every channel of the region for one shift and
// variance, and from them each channel's LineTerms. Each line is filled by walking out from the
// channel nearest its centre with one multiplication per channel (neighbouring values differ by
// a factor that itself changes by exp(-h^2 / v) per channel), so every factor is at most 1 and
// the values agree with direct evaluation to 1e-12 or better, also far out in the tails.
class Sampler {
  public:
    explicit Sampler(const Problem& problem)
        : fProblem(problem), fDensity(problem.lines.size() * problem.region.count) {}

    void Sample(double shift, double variance) {
        fShift = shift;
        for (size_t k = 0; k < fProblem.lines.size(); ++k)
            Walk(k, variance);
    }

    LineTerms Terms(int32_t i) const {
        LineTerms t;
        const double x = fProblem.Energy(i);
        for (size_t k = 0; k < fProblem.lines.size(); ++k) {
            const double density = fDensity[k * fProblem.region.count + i];
            const double d = x - fProblem.lines[k].energy - fShift;
            t.shape += density;
            t.first += density * d;
            t.second += density * d * d;
        }
        return t;
    }

  private:
    void Walk(size_t k, double v) {
        const int32_t count = fProblem.region.count;
        const double h = fProblem.region.step;
        const double centre = fProblem.lines[k].energy + fShift;
        const double nearest = std::round((centre - fProblem.Energy(0)) / h);
        const int32_t c = static_cast<int32_t>(std::min(std::max(nearest, 0.0), count - 1.0));
        const double dc = fProblem.Energy(c) - centre;
        const double decay = std::exp(-h * h / v);
        double* g = &fDensity[k * count];
        g[c] = fProblem.lines[k].fraction * h * kInverseRootTwoPi / std::sqrt(v) *
               std::exp(-dc * dc / (2 * v));
        double value = g[c];
        double ratio = std::exp(-(2 * dc * h + h * h) / (2 * v));
        for (int32_t i = c + 1; i < count; ++i, ratio *= decay)
            g[i] = value *= ratio;
        value = g[c];
        ratio = std::exp((2 * dc * h - h * h) / (2 * v));
        for (int32_t i = c - 1; i >= 0; --i, ratio *= decay)
            g[i] = value *= ratio;
    }

    const Problem& fProblem;
    std::vector<double> fDensity;  // line k's at channel i in [k * count + i]
    double fShift = 0.0;
};

// Everything one parameter point gives. `valid` is false when the model is no set of Poisson
// means for the counts: a width not positive, a negative mean, or no mean where counts are.
struct Point {
    Vector p{};
    bool valid = true;
    double deviance = 0.0;   // 2 sum (m - n + n ln(n / m))
    double chiSquare = 0.0;  // Pearson's; at the estimate only
    Vector gradient{};       // J' (n / m - 1), half the deviance's descent direction
    Matrix curvature{};      // J' (n / m^2) J, 1 / max(m, kModelFloor) for n = 0: the steps' metric
    Matrix normal{};  // J' W J with W = 1 / max(m, kModelFloor): the covariance's inverse; filled
                      // at the estimate only
};

void AddOuterProduct(Matrix& m, double weight, const Vector& j) {
    for (int a = 0; a < kParameters; ++a)
        for (int b = a; b < kParameters; ++b)
            m[a][b] += weight * j[a] * j[b];
}

void AddChannel(Point& e, const Vector& j, double n, double m) {
    const double ratio = n / m;  // only read where n > 0, and so m > 0
    const double r = n > 0.0 ? ratio - 1.0 : -1.0;
    e.deviance += n > 0.0 ? 2 * (m - n + n * std::log(ratio)) : 2 * m;
    for (int a = 0; a < kParameters; ++a)
        e.gradient[a] += r * j[a];
    AddOuterProduct(e.curvature, n > 0.0 ? ratio / m : 1.0 / std::max(m, kModelFloor), j);
}

void Symmetrise(Matrix& m) {
    for (int a = 0; a < kParameters; ++a)
        for (int b = 0; b < a; ++b)
            m[a][b] = m[b][a];
}

// The point's model m and Jacobian j at each channel, handed to visit(i, m, j) until it
// returns false.
template <typename Visit>
void ForEachChannel(const Problem& problem, Sampler& sampler, const Vector& p, Visit visit) {
    const double sigma = p[kSigma];
    const double v = sigma * sigma + problem.channelVariance;
    const double inverseV = 1.0 / v;
    sampler.Sample(p[kShift], v);
    for (int32_t i = 0; i < problem.region.count; ++i) {
        const double a = problem.Along(i);
        const LineTerms t = sampler.Terms(i);
        const double m = p[kLowEnd] * (1.0 - a) + p[kHighEnd] * a + p[kArea] * t.shape;
        const Vector j = {1.0 - a, a, t.shape, p[kArea] * t.first * inverseV,
                          p[kArea] * sigma * inverseV * (t.second * inverseV - t.shape)};
        if (!visit(i, m, j))
            return;
    }
}

Point Evaluate(const Problem& problem, Sampler& sampler, const Vector& p) {
    Point e;
    e.p = p;
    e.valid = p[kSigma] > 0.0 && std::isfinite(p[kSigma]);
    if (!e.valid)
        return e;
    ForEachChannel(problem, sampler, p, [&](int32_t i, double m, const Vector& j) {
        const double n = problem.region.counts[i];
        e.valid = m > 0.0 || (m == 0.0 && n == 0.0);
        AddChannel(e, j, n, m);
        return e.valid;
    });
    Symmetrise(e.curvature);
    e.valid = e.valid && std::isfinite(e.deviance);
    return e;
}

// Cholesky factor L (lower) of a symmetric matrix; false when it is not positive definite.
bool Factor(const Matrix& a, Matrix& l) {
    l = Matrix{};
    for (int i = 0; i < kParameters; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k)
                s -= l[i][k] * l[j][k];
            if (i == j) {
                if (!(s > 0.0))
                    return false;
                l[i][i] = std::sqrt(s);
            } else {
                l[i][j] = s / l[j][j];
            }
        }
    }
    return true;
}

// x with L L' x = b.
Vector Solve(const Matrix& l, Vector b) {
    for (int i = 0; i < kParameters; ++i) {
        for (int k = 0; k < i; ++k)
            b[i] -= l[i][k] * b[k];
        b[i] /= l[i][i];
    }
    for (int i = kParameters - 1; i >= 0; --i) {
        for (int k = i + 1; k < kParameters; ++k)
            b[i] -= l[k][i] * b[k];
        b[i] /= l[i][i];
    }
    return b;
}

// The diagonal of (L L')^-1.
Vector InverseDiagonal(const Matrix& l) {
    Vector d{};
    for (int c = 0; c < kParameters; ++c) {
        Vector unit{};
        unit[c] = 1.0;
        d[c] = Solve(l, unit)[c];
    }
    return d;
}

Vector Add(const Vector& a, const Vector& b) {
    Vector s;
    for (int k = 0; k < kParameters; ++k)
        s[k] = a[k] + b[k];
    return s;
}

double Dot(const Vector& a, const Vector& b) {
    double s = 0.0;
    for (int k = 0; k < kParameters; ++k)
        s += a[k] * b[k];
    return s;
}

[[noreturn]] void Fail(const std::string& why) {
    throw MultipletFitError("The line fit failed: " + why);
}

// The shortest text that reads back as `value`, whatever the locale.
std::string Shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void RequireCounts(const SpectrumRegion& r) {
    for (int32_t i = 0; i < r.count; ++i)
        if (!(r.counts[i] >= 0.0 && std::isfinite(r.counts[i])))
            Fail("channel " + std::to_string(i) + " of the region holds " + Shortest(r.counts[i]) +
                 " counts; counts must be finite and not negative.");
}

// Start values from the data: a straight background through the means of the channels at
// either end (at least half a count per channel, so that every channel has a positive mean),
// the net counts above it, the centroid of the net counts within two widths of their highest
// channel, and the width of a Gaussian of those counts and that height.
Vector StartValues(const Problem& problem) {
    const SpectrumRegion& r = problem.region;
    const int32_t edge = std::max(2, r.count / 10);
    double low = 0.0, high = 0.0;
    for (int32_t k = 0; k < edge; ++k) {
        low += r.counts[k] / edge;
        high += r.counts[r.count - 1 - k] / edge;
    }
    low = std::max(low, kStartBackgroundFloor);
    high = std::max(high, kStartBackgroundFloor);
    const auto background = [&](int32_t i) { return low + (high - low) * problem.Along(i); };

    double area = 0.0;
    int32_t top = 0;
    for (int32_t i = 0; i < r.count; ++i) {
        area += r.counts[i] - background(i);
        if (r.counts[i] - background(i) > r.counts[top] - background(top))
            top = i;
    }
    const double height = r.counts[top] - background(top);
    if (!(area > 0.0) || !(height > 0.0))
        Fail("nothing stands above the straight line through the region's ends (no line).");

    const double width = area * r.step * kInverseRootTwoPi / height;
    double sum = 0.0, moment = 0.0;
    for (int32_t i = 0; i < r.count; ++i) {
        const double net = r.counts[i] - background(i);
        if (std::fabs(problem.Energy(i) - problem.Energy(top)) <= 2 * width) {
            sum += net;
            moment += net * problem.Energy(i);
        }
    }
    const double centroid = sum > 0.0 ? moment / sum : problem.Energy(top);
    const double lineVariance = width * width - problem.channelVariance - problem.EnergySpread();
    Vector p{};
    p[kLowEnd] = low;
    p[kHighEnd] = high;
    p[kArea] = area;
    p[kShift] = centroid - problem.MeanEnergy();
    p[kSigma] = std::sqrt(std::max(lineVariance, r.step * r.step));
    return p;
}

MultipletFit Result(const Problem& problem, const Point& e, const Matrix& factor, int32_t trials) {
    MultipletFit f;
    f.backgroundSlope = (e.p[kHighEnd] - e.p[kLowEnd]) / problem.Span();
    f.background = e.p[kLowEnd] + f.backgroundSlope * (problem.reference - problem.Energy(0));
    f.area = e.p[kArea];
    f.shift = e.p[kShift];
    f.sigma = e.p[kSigma];
    f.chiSquare = e.chiSquare;
    f.degreesOfFreedom = problem.region.count - kParameters;
    f.iterations = trials;
    const double scale = std::max(1.0, f.ChiSquarePerDof());
    const Vector variance = InverseDiagonal(factor);
    f.areaError = std::sqrt(variance[kArea] * scale);
    f.shiftError = std::sqrt(variance[kShift] * scale);
    f.sigmaError = std::sqrt(variance[kSigma] * scale);
    return f;
}

struct Step {
    Vector delta{};
    double decrement = 0.0;  // g' delta: twice the deviance's predicted fall
};

// The damped Newton step (C + damping diag C) delta = g.
Step NewtonStep(const Point& current, double damping) {
    Matrix a = current.curvature;
    for (int k = 0; k < kParameters; ++k)
        a[k][k] *= 1.0 + damping;
    Matrix l;
    if (!Factor(a, l))
        Fail("the region does not determine the line (singular normal matrix).");
    Step step;
    step.delta = Solve(l, current.gradient);
    step.decrement = Dot(current.gradient, step.delta);
    return step;
}

// The step's end, each background end kept above a tenth of where it was: the ends stay
// positive and approach zero geometrically where the likelihood wants them there. (Set to zero
// at once, an end would leave its channels with counts almost no mean, and the deviance's
// logarithm would let it climb back only by doubling per step.)
Vector Moved(const Vector& p, const Step& step) {
    Vector moved = Add(p, step.delta);
    for (int k : {kLowEnd, kHighEnd})
        moved[k] = std::max(moved[k], kLeastBackgroundFraction * p[k]);
    return moved;
}

// The estimate's chi-square and inverse covariance J' J / m, in one pass.
Point AtEstimate(const Problem& problem, Sampler& sampler, const Vector& p) {
    Point e;
    e.p = p;
    e.valid = p[kSigma] > 0.0 && std::isfinite(p[kSigma]);
    if (!e.valid)
        return e;
    ForEachChannel(problem, sampler, p, [&](int32_t i, double m, const Vector& j) {
        const double n = problem.region.counts[i];
        const double w = 1.0 / std::max(m, kModelFloor);
        e.valid = m > 0.0 || (m == 0.0 && n == 0.0);
        e.chiSquare += (n - m) * (n - m) * w;
        AddOuterProduct(e.normal, w, j);
        return e.valid;
    });
    Symmetrise(e.normal);
    return e;
}

// The fit at `end`, or at `before` (the last point whose deviance was evaluated) when the last
// step's end is no valid model.
MultipletFit Finish(const Problem& problem, Sampler& sampler, const Vector& end,
                    const Vector& before, int32_t trials) {
    Point e = AtEstimate(problem, sampler, end);
    if (!e.valid)
        e = AtEstimate(problem, sampler, before);
    if (!(e.p[kSigma] > 0.0) || !std::isfinite(e.p[kSigma]))
        Fail("the fitted width is not finite and positive.");
    Matrix l;
    if (!Factor(e.normal, l))
        Fail("the region does not determine the line (singular normal matrix).");
    return Result(problem, e, l, trials);
}

}  // namespace

MultipletFit FitMultiplet(const SpectrumRegion& region, const std::vector<MultipletLine>& lines) {
    if (region.count < kMinimumChannels)
        Fail("the region has " + std::to_string(region.count) + " channels, fewer than " +
             std::to_string(kMinimumChannels) + ".");
    RequireCounts(region);
    const Problem problem(region, lines);
    Sampler sampler(problem);
    Point current = Evaluate(problem, sampler, StartValues(problem));
    if (!current.valid)
        Fail("the start values give no valid model.");
    double damping = kInitialDamping;
    for (int32_t trials = 1; trials <= kMaxTrials; ++trials) {
        const Step newton = NewtonStep(current, 0.0);
        if (newton.decrement < kDecrementTolerance) {
            return Finish(problem, sampler, Moved(current.p, newton), current.p, trials);
        }
        const Point trial =
            Evaluate(problem, sampler, Moved(current.p, NewtonStep(current, damping)));
        if (trial.valid && trial.deviance <= current.deviance) {
            const double decrease = current.deviance - trial.deviance;
            current = trial;
            damping = std::max(damping / 10, 1e-12);
            if (decrease < kNegligibleDecrease)
                return Finish(problem, sampler, current.p, current.p, trials);
        } else if ((damping *= 10) > kMaxDamping) {
            break;
        }
    }
    Fail("it did not converge.");
}

double MultipletModel(const MultipletFit& fit, const std::vector<MultipletLine>& lines,
                      double energy, double step) {
    SpectrumRegion region;
    region.step = step;
    const Problem problem(region, lines);
    const LineTerms t = TermsAt(problem.lines, energy, fit.shift,
                                fit.sigma * fit.sigma + problem.channelVariance, step);
    return fit.background + fit.backgroundSlope * (energy - problem.reference) + fit.area * t.shape;
}

}  // namespace xray
