/*
 * Builds and draws the picture of one evaluated NiOx spectrum. MakeSpectrumPicture turns the
 * evaluation into plain numbers: every channel's energy and counts, a subtitle, the energy-scale
 * lines, and a FitPanel when the doublet fit or the module's fit has a result, otherwise the fits'
 * messages. DrawSpectrumPicture then fills fixed page areas in turn: the title, the logarithmic
 * spectrum with its window strip, and either the fit and residual panels or the failure message.
 * Each drawing helper starts with SetPanel, so later positions and WorldPerMm conversions refer to
 * the panel it set last.
 */
#include "report/SpectrumPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "fit/MultipletFit.h"
#include "niox/NiOxLines.h"
#include "niox/NiOxNumbers.h"
#include "niox/NiOxWindows.h"
#include "niox/ReportFormat.h"
#include "record/NiOxRecord.h"
#include "report/PlotStyle.h"

namespace xrayutils {

using namespace xray;

namespace {

// Points of the fine grid the fitted curves are sampled on, so curves stay smooth over a region of
// only a few channels.
constexpr int kCurvePoints = 400;

// The page's areas, in normalised device coordinates.
constexpr double kLeft = 0.095, kRight = 0.975;
// The strip sits just above the spectrum panel; the fit panel has no energy labels of its own, so
// the residual panel beneath it carries the energy axis.
constexpr PlotArea kWindowStrip{kLeft, kRight, 0.80, 0.89};
constexpr PlotArea kSpectrumArea{kLeft, kRight, 0.535, 0.785};
constexpr PlotArea kFitArea{kLeft, kRight, 0.25, 0.425};
constexpr PlotArea kResidualArea{kLeft, kRight, 0.1, 0.23};
// The whole page with world coordinates 0 to 1 is set on it, so title positions are fractions of
// the page.
constexpr PlotArea kPage{0.0, 1.0, 0.0, 1.0};

// Any value outside the five rows falls through to the ink colour.
PlotColour ColourOf(WindowRow line) {
    switch (line) {
        case kOxygenK:
            return kOxygenColour;
        case kNickelL:
            return kNickelLColour;
        case kMolybdenumL:
            return kMolybdenumLColour;
        case kNickelK:
            return kNickelKColour;
        case kMolybdenumK:
            return kMolybdenumKColour;
    }
    return kInkColour;
}

// Strip rows from the top, in order of energy.
constexpr WindowRow kStripOrder[] = {kOxygenK, kNickelL, kMolybdenumL, kNickelK, kMolybdenumK};

// Returns the row counted from the bottom, because the strip's world y runs 0 to 5 upward:
// kOxygenK (k = 0) gives row 4, the top, and kMolybdenumK gives row 0. A line not in kStripOrder
// also lands on row 0.
int StripRowOf(WindowRow line) {
    for (int k = 0; k < 5; ++k)
        if (kStripOrder[k] == line)
            return 4 - k;
    return 0;
}

// At most six significant digits, without trailing zeros: "200", "1000", "60.5".
std::string ShortNumber(double value) {
    // With %.6g, 200.0 gives "200" and 60.5 gives "60.5"; 32 characters hold any such output.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Beam and live time are added only when their keywords were read, so an unread default is never
// shown; the parts present are joined by middle dots.
std::string Subtitle(const ReadSpectrum& s) {
    std::vector<std::string> parts;
    if (!CleanText(s.record.title).empty())
        parts.push_back(CleanText(s.record.title));
    const Json acquired = AcquiredOf(s.record);
    if (acquired.is_string()) {
        std::string text = acquired.get<std::string>();
        // Position 10 is where an ISO date-time puts the 'T' between date and time; a space
        // replaces it.
        text[10] = ' ';
        parts.push_back(text);
    }
    if (s.record.keywordsRead.count("BEAMKV") != 0)
        parts.push_back(ShortNumber(s.record.beamkv) + " kV");
    if (s.record.keywordsRead.count("LIVETIME") != 0)
        parts.push_back(ShortNumber(s.record.livetime) + " s live time");
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "  \xC2\xB7  ") + part;  // middle dot
    return text;
}

// The label the core's table gives a number: "Mn Ka FWHM (doublet fit, ISO 15632 style)".
std::string LabelOf(const std::string& block, const std::string& key) {
    // Looks a label up in the core's blocks; when none matches, the "block.key" text still names
    // the number.
    for (const NiOxBlock& b : NiOxRecordBlocks())
        if (b.key == block && b.Find(key) != nullptr)
            return b.Find(key)->label;
    return block + "." + key;
}

// The channels [first, first + count) of the spectrum into the panel.
void AddChannels(FitPanel& p, const ReadSpectrum& s, int32_t first, int32_t count) {
    // The end is clamped to the spectrum's length, so a region running past the last channel shows
    // only existing channels; a start beyond the end leaves the panel and the grid empty.
    const int32_t last = std::min<int32_t>(first + count, static_cast<int32_t>(s.counts.size()));
    for (int32_t i = first; i < last; ++i) {
        p.energy.push_back(double(s.offset) + double(s.step) * i);
        p.counts.push_back(s.counts[i]);
        p.error.push_back(s.counts[i] > 0 ? std::sqrt(s.counts[i]) : 0.0);
    }
    if (p.energy.empty())
        return;
    const double from = p.energy.front(), to = p.energy.back();
    // The grid spans the first to the last shown energy inclusive, with kCurvePoints - 1 equal
    // steps.
    for (int k = 0; k < kCurvePoints; ++k)
        p.curveEnergy.push_back(from + (to - from) * k / (kCurvePoints - 1));
}

// sigma is divided by 1000 to match the keV energies, so it is taken in eV. Example: peak 5.9,
// sigma 54, energy 5.954 gives z = 1 and 0.607 times the height.
double ModuleGaussian(const EnergyResolution& r, double energy) {
    const double z = (energy - r.peakPosition) / (r.sigma / 1000.0);
    return r.peakHeight * std::exp(-0.5 * z * z);
}

// The background line is pivoted on the first component's energy; the model is evaluated both on
// the grid for drawing and at each channel so residuals can be formed.
void AddDoublet(FitPanel& p, const DetectorResolution& d, double step) {
    const std::vector<MultipletLine> lines = NiOxLineOf(kNickelKa).Components();
    const double reference = lines.front().energy;
    for (const double e : p.curveEnergy) {
        p.doubletCurve.push_back(MultipletModel(d.fit, lines, e, step));
        p.backgroundCurve.push_back(d.fit.background + d.fit.backgroundSlope * (e - reference));
    }
    for (const double e : p.energy)
        p.fit.push_back(MultipletModel(d.fit, lines, e, step));
    p.figures.push_back(LabelOf("detector_resolution", "fwhm_mn_ka_ev") + ": " +
                        Fixed(d.fwhmMnKa, 1) + " \xC2\xB1 " + Fixed(d.fwhmMnKaError, 1) + " eV");
}

// Channel values go into `fit` only when `residuals` is set, which happens without a doublet, so
// `fit` gets exactly one source and one value per channel.
void AddModuleFit(FitPanel& p, const EnergyResolution& r, bool residuals) {
    for (const double e : p.curveEnergy)
        p.moduleCurve.push_back(ModuleGaussian(r, e));
    if (residuals)
        for (const double e : p.energy)
            p.fit.push_back(ModuleGaussian(r, e));
    p.figures.push_back(LabelOf("energy_resolution", "fwhm_mn_ka_ev") + ": " +
                        Fixed(r.fwhmMnKa, 1) + " eV");
}

// The panel of the doublet fit and the module's fit, either of which may be missing; nothing
// when both are.
std::optional<FitPanel> MakeFitPanel(const ReadSpectrum& s, const NiOxResults& results) {
    // Without a doublet, the module's fit must have a non-empty window to supply the channels;
    // otherwise there is nothing to show.
    const auto& doublet = results.detectorResolution.result;
    const auto& module = results.energyResolution.result;
    if (!doublet && !(module && module->windowCount > 0))
        return std::nullopt;
    FitPanel p;
    if (doublet)
        AddChannels(p, s, doublet->firstChannel, doublet->channelCount);
    else
        AddChannels(p, s, module->windowStart, module->windowCount);
    if (doublet)
        AddDoublet(p, *doublet, double(s.step));
    if (module)
        AddModuleFit(p, *module, !doublet);
    // At most one message is set, since the case of both fits missing already returned.
    if (!doublet)
        p.missing = "No doublet fit: " + results.detectorResolution.error;
    else if (!module)
        p.missing = "No fit of the module: " + results.energyResolution.error;
    // Each counts entry is paired with the fit value at the same channel. Example: counts 100 and
    // fit 90 give 1.0; counts 0 and fit 2 give -2, the divisor being at least 1.
    for (size_t k = 0; k < p.counts.size(); ++k)
        p.residual.push_back((p.counts[k] - p.fit[k]) / std::sqrt(std::max(p.counts[k], 1.0)));
    return p;
}

// Why there is no Ni Ka panel: the messages of both fits.
std::string FitFailure(const NiOxResults& r) {
    // A fit that did not fail is reported as not evaluated; both reasons are joined with a space.
    const auto reason = [](const auto& evaluation) {
        return evaluation.Failed() ? evaluation.error : std::string("It was not evaluated.");
    };
    return reason(r.detectorResolution) + " " + reason(r.energyResolution);
}

// Without a result there are no lines, so nothing is drawn at the top right.
std::vector<std::string> EnergyScaleText(const Evaluation<EnergyScale>& scale) {
    if (!scale.result)
        return {};
    const EnergyScale& e = *scale.result;
    // Only non-negative values get an explicit "+"; negative ones keep the sign Fixed writes.
    const auto signedText = [](double value, int decimals) {
        return (value >= 0 ? "+" : "") + Fixed(value, decimals);
    };
    return {"Energy scale from " + std::to_string(e.lines.size()) + " lines:",
            "zero offset " + signedText(e.zeroOffset, 1) + " \xC2\xB1 " +
                Fixed(e.zeroOffsetError, 1) + " eV",
            "gain " + signedText(e.gainDeviationPercent, 3) + " \xC2\xB1 " +
                Fixed(e.gainDeviationPercentError, 3) + " %"};
}

// Splits a message into lines of at most `width` characters at spaces.
std::vector<std::string> WrapText(const std::string& text, size_t width) {
    // Greedy filling: with width 10, "aaa bbb ccc" gives "aaa bbb" and "ccc", since adding " ccc"
    // would make 11. A word longer than `width` stays whole on its own line; empty text gives no
    // lines.
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void DrawTitle(const PlotSession& session, const SpectrumPicture& p) {
    SetPanel(session, kPage, 0, 1, 0, 1);
    DrawText(session, kLeft, 0.963, 0.0, PlotText(p.name), kInkColour, 1.35);
    DrawText(session, kLeft, 0.933, 0.0, PlotText(p.subtitle), kMutedColour, 0.9);
}

// Lines of text at the top right inside the current panel, whose top is `top`.
void DrawTopRight(const PlotSession& session, const std::vector<std::string>& lines, double right,
                  double top) {
    // Millimetres are converted with the current panel's scale: the first line sits 4 mm below
    // `top`, each next 4.5 mm lower, right-justified 2 mm left of `right`.
    const double mmY = WorldPerMmY(session);
    double y = top - 4 * mmY;
    for (const std::string& line : lines) {
        DrawText(session, right - 2 * WorldPerMmX(session), y, 1.0, PlotText(line), kInkColour,
                 0.8);
        y -= 4.5 * mmY;
    }
}

// One world unit per row; each box spans row + 0.18 to row + 0.82, peak windows nearly opaque,
// background windows light.
void DrawWindowStrip(const PlotSession& session, double xmin, double xmax) {
    SetPanel(session, kWindowStrip, xmin, xmax, 0, 5);
    const EnergyWindow* windows = EnergyWindows();
    for (int32_t w = 0; w < kEnergyWindowCount; ++w) {
        const EnergyWindow& window = windows[w];
        const double y0 = StripRowOf(window.line) + 0.18, y1 = y0 + 0.64;
        const std::vector<double> x = {window.lower, window.upper, window.upper, window.lower};
        const std::vector<double> y = {y0, y0, y1, y1};
        FillPolygon(session, x, y, ColourOf(window.line), window.peak ? 0.95 : 0.35);
    }
    for (const WindowRow line : kStripOrder)
        DrawSideText(session, "lv", 0.6, (StripRowOf(line) + 0.5) / 5, 1.0, WindowLineName(line),
                     kInkColour, 0.75);
    DrawSideText(session, "t", 0.5, 1.0, 1.0,
                 "NiOx windows: solid = peak, light = background, shaded alike below", kMutedColour,
                 0.75);
}

void DrawSpectrumPanel(const PlotSession& session, const SpectrumPicture& p) {
    // largest starts at 1 so its logarithm is never negative; smallest ends as the least positive
    // count, or 0 when none is positive.
    const double xmin = p.energy.front(), xmax = p.energy.back();
    double largest = 1.0, smallest = 0.0;
    for (const double n : p.counts) {
        largest = std::max(largest, n);
        if (n > 0)
            smallest = smallest > 0 ? std::min(smallest, n) : n;
    }
    // Example: a least positive count of 37 gives ylow 1 (the axis starts at 10); a least count
    // below 10 starts it at 1. ytop adds a quarter decade of headroom.
    const double ylow = smallest >= 10 ? std::floor(std::log10(smallest)) : 0.0;
    const double ytop = std::log10(largest) + 0.25;
    SetPanel(session, kSpectrumArea, xmin, xmax, ylow, ytop);
    // A decade's label, 10 with its raised power, needs about two text heights.
    const double decadeMm =
        (kSpectrumArea.top - kSpectrumArea.bottom) * session.PageHeightMm() / (ytop - ylow);
    // When a decade is shorter than two text heights, labels are spaced several decades apart; one
    // decade per label is left to the axis defaults by passing 0.
    const double decades = std::ceil(2.0 * TextHeightMm() / decadeMm);
    const EnergyWindow* windows = EnergyWindows();
    for (int32_t w = 0; w < kEnergyWindowCount; ++w) {
        const EnergyWindow& window = windows[w];
        const std::vector<double> x = {window.lower, window.upper, window.upper, window.lower};
        const std::vector<double> y = {ylow, ylow, ytop, ytop};
        // Shading covers the full height and is drawn before axes and data, so the spectrum line
        // lies on top.
        FillPolygon(session, x, y, ColourOf(window.line), window.peak ? 0.22 : 0.09);
    }
    DrawAxes(session, AxisOptions{"bcnst", "bcnstlv", true, true, decades > 1 ? decades : 0.0});
    std::vector<double> logCounts;
    for (const double n : p.counts)
        logCounts.push_back(std::max(ylow, std::log10(std::max(n, 1.0))));
    DrawLine(session, p.energy, logCounts, kDataColour, LineStyle::kSolid, 1.0);
    DrawSideText(session, "b", 3.0, 0.5, 0.5, "Energy (keV)");
    DrawSideText(session, "l", 3.8, 0.5, 0.5, "Counts per channel");
    // Drawn last because it sets the strip's own panel.
    DrawWindowStrip(session, xmin, xmax);
}

// One legend row: its sample drawn by `sample` at (x, y), its text beside it.
void LegendRow(const PlotSession& session, double x, double y, double dy, const char* text,
               const std::function<void(double, double)>& sample) {
    // The text starts 5 mm right of the sample and is lowered by 0.3 row heights.
    sample(x, y);
    DrawText(session, x + 5 * WorldPerMmX(session), y - 0.3 * dy, 0.0, text, kInkColour, 0.8);
}

void DrawFitLegend(const PlotSession& session, const FitPanel& f, double x, double y, double dy) {
    const double mmX = WorldPerMmX(session);
    // Returns a sample drawer: a 6 mm line centred on the point in the given colour and style.
    const auto line = [&](PlotColour colour, LineStyle style) {
        return [&session, mmX, colour, style](double lx, double ly) {
            DrawLine(session, {lx - 3 * mmX, lx + 3 * mmX}, {ly, ly}, colour, style, 1.6);
        };
    };
    LegendRow(session, x, y, dy, "counts \xC2\xB1 \xE2\x88\x9AN", [&](double lx, double ly) {
        DrawErrorBars(session, {lx}, {ly - 0.35 * dy}, {ly + 0.35 * dy}, kDataColour);
        DrawMarker(session, lx, ly, MarkerShape::kCircle, true, kDataColour, 1.6);
    });
    // The data row always comes first, the doublet's two rows next, the module's row after them,
    // so rows never overlap.
    double row = y - dy;
    if (!f.doubletCurve.empty()) {
        LegendRow(session, x, row, dy,
                  "doublet fit: K\xCE\xB1"
                  "1 + K\xCE\xB1"
                  "2 + background",
                  line(kFitColour, LineStyle::kSolid));
        LegendRow(session, x, row - dy, dy, "its straight background",
                  line(kFitColour, LineStyle::kDotted));
        row -= 2 * dy;
    }
    if (!f.moduleCurve.empty())
        LegendRow(session, x, row, dy, "the module's Gaussian, no background",
                  line(kMutedColour, LineStyle::kDashed));
}

// Counts in thousands above this, so that the axis numbers stay short.
constexpr double kThousands = 20000;

std::vector<double> Scaled(const std::vector<double>& values, double unit) {
    std::vector<double> scaled;
    for (const double v : values)
        scaled.push_back(v / unit);
    return scaled;
}

void DrawFitPanel(const PlotSession& session, const FitPanel& f,
                  const std::vector<std::string>& energyScale) {
    // The range is padded by one channel on each side so edge markers are not cut; 0.01 keV is
    // used when there is a single channel.
    const double step = f.energy.size() > 1 ? f.energy[1] - f.energy[0] : 0.01;
    const double xmin = f.energy.front() - step, xmax = f.energy.back() + step;
    double top = 1.0;
    for (size_t k = 0; k < f.counts.size(); ++k)
        top = std::max(top, f.counts[k] + f.error[k]);
    // Example: a top of 35000 switches to thousands and becomes 35000 × 1.12 / 1000 = 39.2.
    const double unit = top > kThousands ? 1000.0 : 1.0;
    top *= 1.12 / unit;
    SetPanel(session, kFitArea, xmin, xmax, -0.03 * top, top);  // whole markers at 0 counts
    DrawAxes(session, AxisOptions{"bcst", "bcnstv", true, true});
    DrawSideText(session, "l", 4.2, 0.5, 0.5, unit > 1 ? "Counts (10\xC2\xB3)" : "Counts");
    // Figures stack downward from 2 text heights above the frame, 1.2 apart; the missing message
    // follows them, cut to 90 characters.
    double position = 2.0;
    for (const std::string& figure : f.figures) {
        DrawSideText(session, "t", position, 0.0, 0.0, PlotText(figure), kInkColour, 0.9);
        position -= 1.2;
    }
    if (!f.missing.empty())
        DrawSideText(session, "t", position, 0.0, 0.0, PlotText(f.missing.substr(0, 90)),
                     kAlarmColour, 0.75);
    std::vector<double> low, high;
    for (size_t k = 0; k < f.counts.size(); ++k) {
        low.push_back((f.counts[k] - f.error[k]) / unit);
        high.push_back((f.counts[k] + f.error[k]) / unit);
    }
    DrawErrorBars(session, f.energy, low, high, kDataColour);
    // Error bars first, then the curves, then the markers, so the points stay visible over the
    // lines.
    if (!f.moduleCurve.empty())
        DrawLine(session, f.curveEnergy, Scaled(f.moduleCurve, unit), kMutedColour,
                 LineStyle::kDashed, 1.2);
    if (!f.doubletCurve.empty()) {
        DrawLine(session, f.curveEnergy, Scaled(f.backgroundCurve, unit), kFitColour,
                 LineStyle::kDotted, 1.2);
        DrawLine(session, f.curveEnergy, Scaled(f.doubletCurve, unit), kFitColour,
                 LineStyle::kSolid, 1.6);
    }
    const std::vector<double> counts = Scaled(f.counts, unit);
    for (size_t k = 0; k < counts.size(); ++k)
        DrawMarker(session, f.energy[k], counts[k], MarkerShape::kCircle, true, kDataColour, 1.6);
    // The legend starts near the top left, rows 0.11 of the panel height apart.
    DrawFitLegend(session, f, xmin + 0.025 * (xmax - xmin), 0.88 * top, 0.11 * top);
    DrawTopRight(session, energyScale, xmax, top);

    // The residual axis is symmetric and at least ±3; a largest |residual| of 4.2 widens it to ±5.
    // Dotted lines mark ±2.
    double extent = 3.0;
    for (const double r : f.residual)
        extent = std::max(extent, std::ceil(std::abs(r) + 0.5));
    SetPanel(session, kResidualArea, xmin, xmax, -extent, extent);
    DrawAxes(session, AxisOptions{"bcnst", "bcnstv", true, true});
    DrawLine(session, {xmin, xmax}, {0, 0}, kInkColour, LineStyle::kSolid, 0.8);
    for (const double level : {-2.0, 2.0})
        DrawLine(session, {xmin, xmax}, {level, level}, kMutedColour, LineStyle::kDotted, 0.8);
    for (size_t k = 0; k < f.residual.size(); ++k)
        DrawMarker(session, f.energy[k], f.residual[k], MarkerShape::kCircle, true, kDataColour,
                   1.2);
    DrawSideText(session, "l", 4.2, 0.5, 0.5, "Residual (\xCF\x83)");
    DrawSideText(session, "b", 3.0, 0.5, 0.5, "Energy (keV)");
}

void DrawFitFailure(const PlotSession& session, const std::string& message) {
    // The message fills the fit and residual areas together, with world coordinates 0 to 1.
    const PlotArea area{kLeft, kRight, kResidualArea.bottom, kFitArea.top};
    SetPanel(session, area, 0, 1, 0, 1);
    DrawAxes(session, AxisOptions{"bc", "bc", false, false});
    DrawText(session, 0.5, 0.62, 0.5, "No Ni K\xCE\xB1 fit", kAlarmColour, 1.2);
    double y = 0.5;
    for (const std::string& line : WrapText(message, 90)) {
        DrawText(session, 0.5, y, 0.5, PlotText(line), kInkColour, 0.9);
        y -= 0.08;
    }
}

}  // namespace

// Every channel is kept; fitError is filled only when no fit panel could be made.
SpectrumPicture MakeSpectrumPicture(const SpectrumEvaluation& evaluation) {
    const ReadSpectrum& s = evaluation.spectrum;
    SpectrumPicture p;
    p.name = CleanText(s.name);
    p.subtitle = Subtitle(s);
    for (size_t i = 0; i < s.counts.size(); ++i) {
        p.energy.push_back(double(s.offset) + double(s.step) * static_cast<double>(i));
        p.counts.push_back(s.counts[i]);
    }
    p.energyScale = EnergyScaleText(evaluation.results.energyScale);
    p.fit = MakeFitPanel(s, evaluation.results);
    if (!p.fit)
        p.fitError = FitFailure(evaluation.results);
    return p;
}

void DrawSpectrumPicture(const SpectrumPicture& picture, const std::string& path,
                         PictureFormat format, PictureSize size) {
    // Checked before a session is opened; drawing takes the first and last energies and needs two
    // distinct ones for the axis range.
    if (picture.energy.size() < 2)
        throw PlotError("the spectrum of " + picture.name + " has fewer than two channels");
    PlotSession session(path, format, size);
    SetTextHeight(session, kSpectrumPictureSize);
    DrawTitle(session, picture);
    DrawSpectrumPanel(session, picture);
    if (picture.fit) {
        DrawFitPanel(session, *picture.fit, picture.energyScale);
    } else {
        DrawFitFailure(session, picture.fitError);
        // Here the current panel is the failure area's 0 to 1 world, so (1, 1) is its top right
        // corner.
        DrawTopRight(session, picture.energyScale, 1.0, 1.0);
    }
    session.Finish();
}

}  // namespace xrayutils
