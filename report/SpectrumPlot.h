// SpectrumPlot: the picture of one evaluated NiOx spectrum, in two panels.
//
// Top: the whole spectrum on a logarithmic count axis, the thirteen NiOx windows shaded,
// and above it a strip with one row per line (O K, Ni L, Mo L, Ni K, Mo K) showing which
// peak window (solid) and background windows (light) belong to it. Bottom: the Ni Ka region,
// the counts as points with sqrt(N) error bars, the doublet fit and its background, the
// module's Gaussian, and beneath them the residuals (counts less fit, in units of sqrt(N)).
// Both resolutions, named so that they cannot be taken for each other, head the bottom panel.
// When neither fit succeeded the bottom panel holds the messages instead.
//
// MakeSpectrumPicture computes what is drawn (plain numbers, testable without PLplot);
// DrawSpectrumPicture draws it through a PlotSession and throws PlotError when PLplot
// fails, leaving no file behind.
#ifndef XRAY_REPORT_SPECTRUMPLOT_H
#define XRAY_REPORT_SPECTRUMPLOT_H

#include <optional>
#include <string>
#include <vector>

#include "record/SpectrumEvaluation.h"
#include "report/PlotSession.h"

namespace xrayutils {

// The Ni Ka panel: the channels of the detector resolution's fit region (of the module's fit
// window when the doublet could not be fitted), the doublet fit (Ka1 and Ka2 of one width on a
// straight background) with its background, the module's Gaussian without background, and the
// residuals against the doublet fit (against the module's Gaussian without a doublet fit).
struct FitPanel {
    std::vector<double> energy;           // keV, one per channel shown
    std::vector<double> counts;           // as evaluated
    std::vector<double> error;            // sqrt(counts), 0 for a channel without counts
    std::vector<double> fit;              // the fit the residuals are against, at each channel
    std::vector<double> residual;         // (counts - fit) / sqrt(max(counts, 1))
    std::vector<double> curveEnergy;      // a fine grid over the channels shown
    std::vector<double> doubletCurve;     // the doublet fit on the grid; empty without one
    std::vector<double> backgroundCurve;  // its straight background on the grid
    std::vector<double> moduleCurve;      // the module's Gaussian on the grid; empty without one
    std::vector<std::string> figures;     // "Mn Ka FWHM (doublet fit, ...): 130.3 +- 0.1 eV", ...
    std::string missing;                  // why the doublet or the module's fit is not shown
};

struct SpectrumPicture {
    std::string name;                      // the file's base name
    std::string subtitle;                  // the file's title, acquisition time, beam and live time
    std::vector<std::string> energyScale;  // the zero offset and the gain, when measured
    std::vector<double> energy, counts;    // every channel, keV and counts
    std::optional<FitPanel> fit;
    std::string fitError;  // why there is no fit panel; empty when there is one
};

// What the picture of `evaluation` shows. REQUIRES: the spectrum was read.
SpectrumPicture MakeSpectrumPicture(const SpectrumEvaluation& evaluation);

// The default size of a spectrum picture.
constexpr PictureSize kSpectrumPictureSize{1000, 800};

void DrawSpectrumPicture(const SpectrumPicture& picture, const std::string& path,
                         PictureFormat format, PictureSize size);

}  // namespace xrayutils

#endif  // XRAY_REPORT_SPECTRUMPLOT_H
