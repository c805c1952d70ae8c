// The spectrum picture: what it shows, computed from the evaluation, and that the SVG drawn
// from it holds those points where they belong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "niox/NiOxLines.h"
#include "niox/ReportFormat.h"
#include "report/PlotStyle.h"
#include "report/SpectrumPlot.h"
#include "sim/NiOxSimulation.h"
#include "tests/report/PictureFiles.h"

namespace xrayutils {
namespace {

using ::testing::HasSubstr;

// Wraps raw counts as a spectrum at offset 0 and 0.01 per channel, so channel i stands at 0.01 *
// i; the title's # and angle brackets are checked later in the subtitle and the SVG text.
SpectrumEvaluation EvaluationOf(const std::vector<double>& counts, const std::string& name) {
    SpectrumEvaluation e;
    e.spectrum.file = name + ".msa";
    e.spectrum.name = name;
    e.spectrum.counts = counts;
    e.spectrum.offset = 0.0f;
    e.spectrum.step = 0.01f;
    e.spectrum.record.title = "A title with # and <angle brackets>";
    e.selection = xray::NiOxSelection::All();
    // Both are switched off after starting from the full selection; everything else All() turns on
    // stays on.
    e.selection.solidAngle = e.selection.detectorEfficiency = false;
    e.results = xray::EvaluateNiOxSpectrum(e.spectrum.AsNiOxSpectrum(), e.selection, {});
    return e;
}

SpectrumEvaluation SimulatedEvaluation() {
    xray::NiOxSimulationParameters p;
    p.liveTime = 200;
    p.realTime = 220;
    // A fixed generator state makes the simulated counts, and so every expected point, the same on
    // each run.
    p.generatorState = 5;
    p.kaDoublets = true;
    return EvaluationOf(xray::SimulateNiOxSpectrum(p).counts, "simulated");
}

// Falling Bremsstrahlung without any line: the Ni Ka fit has nothing to fit.
SpectrumEvaluation BackgroundEvaluation() {
    std::vector<double> counts(1500);
    // Channel 0 keeps zero counts since i starts at 1, where 0.01 * i would divide by zero;
    // channel 1 gets 400000, channel 100 gets 4000 and channel 1499 gets floor(4000 / 14.99) =
    // 266.
    for (size_t i = 1; i < counts.size(); ++i)
        counts[i] = std::floor(4000.0 / (i * 0.01));
    return EvaluationOf(counts, "background");
}

std::string DrawnSvg(const SpectrumPicture& picture, const std::string& name) {
    // A fixed name in the temporary folder, overwritten by each run and read back whole.
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    DrawSpectrumPicture(picture, path, PictureFormat::kSvg, kSpectrumPictureSize);
    return testsupport::ReadBinaryFile(path);
}

// The panel shows the doublet fit's region, its model and background at the channels, the
// module's Gaussian beside it, residuals against the doublet fit, and both resolutions named.
TEST(SpectrumPictureTest, FitPanelFollowsTheCoreFits) {
    const SpectrumEvaluation e = SimulatedEvaluation();
    ASSERT_TRUE(e.results.detectorResolution.result) << e.results.detectorResolution.error;
    const xray::DetectorResolution& d = *e.results.detectorResolution.result;
    const xray::EnergyResolution& r = *e.results.energyResolution.result;
    const SpectrumPicture p = MakeSpectrumPicture(e);
    ASSERT_TRUE(p.fit.has_value()) << p.fitError;
    const FitPanel& f = *p.fit;
    EXPECT_EQ(p.energy.size(), e.spectrum.counts.size());
    // The panel holds exactly one point per channel of the doublet fit's region.
    ASSERT_EQ(f.energy.size(), static_cast<size_t>(d.channelCount));
    const std::vector<xray::MultipletLine> lines = xray::NiOxLineOf(xray::kNickelKa).Components();
    for (size_t k = 0; k < f.energy.size(); ++k) {
        // Panel index k maps to spectrum channel firstChannel + k, so the counts must match the
        // raw spectrum there.
        const size_t channel = d.firstChannel + k;
        EXPECT_EQ(f.counts[k], e.spectrum.counts[channel]);
        // The model is evaluated at the panel energy with the spectrum's own 0.01 step.
        EXPECT_DOUBLE_EQ(f.fit[k], xray::MultipletModel(d.fit, lines, f.energy[k], 0.01f));
        // A residual is (counts - fit) / sqrt(max(counts, 1)): with 100 counts and a fit of 90 it
        // is 1, and an empty channel is divided by 1 instead of 0.
        EXPECT_DOUBLE_EQ(f.residual[k],
                         (f.counts[k] - f.fit[k]) / std::sqrt(std::max(f.counts[k], 1.0)));
    }
    const auto top = std::max_element(f.moduleCurve.begin(), f.moduleCurve.end());
    // The module's curve must peak within 0.1 % of its fitted peak height.
    EXPECT_NEAR(*top, r.peakHeight, 1e-3 * r.peakHeight) << "the module's Gaussian";
    // At the region's first point the background must be under 1 % of that height.
    EXPECT_LT(f.backgroundCurve.front(), 0.01 * r.peakHeight) << "a background under the lines";
    ASSERT_EQ(f.figures.size(), 2u);
    EXPECT_THAT(f.figures[0],
                HasSubstr("(doublet fit, ISO 15632 style): " + xray::Fixed(d.fwhmMnKa, 1)));
    EXPECT_THAT(f.figures[1],
                HasSubstr("(module, 0.926 \xC3\x97 Ni K\xCE\xB1): " + xray::Fixed(r.fwhmMnKa, 1)));
    ASSERT_EQ(p.energyScale.size(), 3u);
    EXPECT_THAT(p.energyScale[1], HasSubstr("zero offset"));
    EXPECT_THAT(p.subtitle, HasSubstr("A title with # and <angle brackets>"));
}

TEST(SpectrumPictureTest, FailedFitKeepsItsMessage) {
    const SpectrumEvaluation e = BackgroundEvaluation();
    // Both fits must fail on a spectrum without a line, or the test would not reach the no-fit
    // path.
    ASSERT_TRUE(e.results.energyResolution.Failed());
    ASSERT_TRUE(e.results.detectorResolution.Failed());
    const SpectrumPicture p = MakeSpectrumPicture(e);
    EXPECT_FALSE(p.fit.has_value());
    // The picture's message carries both fits' errors, not only the first.
    EXPECT_THAT(p.fitError, HasSubstr(e.results.energyResolution.error));
    EXPECT_THAT(p.fitError, HasSubstr(e.results.detectorResolution.error));
    // The raw spectrum is still kept in full, all 1500 channels.
    EXPECT_EQ(p.counts.size(), 1500u);
}

// The fit window's points are drawn as markers whose places on the page are an affine image
// of (energy, counts); the residual strip holds as many markers again.
TEST(SpectrumPictureTest, SvgHoldsTheFitPoints) {
    const SpectrumPicture p = MakeSpectrumPicture(SimulatedEvaluation());
    const testsupport::SvgContent svg = testsupport::ReadSvg(DrawnSvg(p, "fit-points.svg"));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    std::vector<testsupport::SvgPolygon> markers;
    // Fit markers are told apart from other shapes only by the data fill and 21 vertices; the last
    // test uses the same filter to find none.
    for (const auto& polygon : svg.polygons)
        if (polygon.fill == HexColour(kDataColour) && polygon.vertices == 21)
            markers.push_back(polygon);
    const FitPanel& f = *p.fit;
    const size_t n = f.energy.size();
    // n fit points, n residuals and one legend marker make 2n + 1.
    ASSERT_EQ(markers.size(), 2 * n + 1) << "fit points, residuals and the legend's marker";
    const auto peak = std::max_element(f.counts.begin(), f.counts.end()) - f.counts.begin();
    // The first n markers are taken as the fit points in channel order; the count scale runs from
    // point 0 to the peak, the energy scale from the first to the last point.
    const double countScale = (markers[peak].y - markers[0].y) / (f.counts[peak] - f.counts[0]);
    const double energyScale = (markers[n - 1].x - markers[0].x) / (f.energy[n - 1] - f.energy[0]);
    EXPECT_GT(countScale, 0) << "more counts stand higher";
    for (size_t k = 0; k < n; ++k) {
        // Each marker must lie within 0.05 page units of the straight map those two scales give.
        EXPECT_NEAR(markers[k].y, markers[0].y + countScale * (f.counts[k] - f.counts[0]), 0.05)
            << k;
        EXPECT_NEAR(markers[k].x, markers[0].x + energyScale * (f.energy[k] - f.energy[0]), 0.05)
            << k;
    }
    // The whole spectrum is one line in the data colour with a vertex per channel, which
    // PLplot writes in pieces.
    size_t vertices = 0, pieces = 0;
    for (const auto& line : svg.polylines) {
        // Only strokes of more than 30 vertices count, so shorter data-coloured strokes are left
        // aside.
        if (line.stroke == HexColour(kDataColour) && line.x.size() > 30) {
            vertices += line.x.size();
            ++pieces;
        }
    }
    ASSERT_GT(pieces, 0u);
    // The pieces together must carry one vertex per spectrum channel.
    EXPECT_EQ(vertices, p.energy.size()) << "the spectrum line in " << pieces << " pieces";
    EXPECT_THAT(svg.text, HasSubstr("FWHM"));
    EXPECT_THAT(svg.text, HasSubstr("A title with # and <angle brackets>"));
}

TEST(SpectrumPictureTest, FailedFitShowsTheMessageInPlaceOfThePanel) {
    const SpectrumPicture p = MakeSpectrumPicture(BackgroundEvaluation());
    const testsupport::SvgContent svg = testsupport::ReadSvg(DrawnSvg(p, "no-fit.svg"));
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    EXPECT_THAT(svg.text, HasSubstr("No Ni K\xCE\xB1 fit"));
    // Only the message's first 30 characters are sought in the text.
    EXPECT_THAT(svg.text, HasSubstr(p.fitError.substr(0, 30)));
    for (const auto& polygon : svg.polygons)
        EXPECT_FALSE(polygon.fill == HexColour(kDataColour) && polygon.vertices == 21)
            << "no fit points";
}

}  // namespace
}  // namespace xrayutils
