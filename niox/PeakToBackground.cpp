/*
 * Computes the Fiori and total peak-to-background ratios of the Ni K window from its net and
 * background counts, and writes each as a report block. Errors come from PerturbationError over
 * the two counts, and the counting uncertainty from CountingUncertainty.
 */
#include "niox/PeakToBackground.h"

#include "niox/CountingUncertainty.h"

#include "niox/ReportFormat.h"

namespace xray {

PeakToBackground ComputePeakToBackground(double step, const WindowTable& windows,
                                         int32_t niKChannels) {
    PeakToBackground r;
    r.net = windows(kNickelK, kNet);
    r.background = windows(kNickelK, kBackground);
    // Converts the window width to units of 10 eV. For example, 100 channels at 0.01 keV gives 100
    // × 0.01 / 10 × 1000 = 100.
    const double w10 = niKChannels * step / 10 * 1000;
    r.windowWidth10eV = w10;
    // net / (background / w10) is net over the background per 10 eV slice.
    const auto fiori = [w10](const std::array<double, 2>& n) { return n[0] / (n[1] / w10); };
    const auto total = [](const std::array<double, 2>& n) { return n[0] / n[1]; };
    r.fiori = fiori({r.net, r.background});
    r.fioriErrors = PerturbationError<2>({r.net, r.background}, fiori);
    r.total = total({r.net, r.background});
    r.totalErrors = PerturbationError<2>({r.net, r.background}, total);
    r.totalUncertainty = PeakToBackgroundUncertainty(windows, kNickelK);
    // Fiori P/B equals w10 times total P/B, so its uncertainty scales by the same factor.
    r.fioriUncertainty = w10 * r.totalUncertainty;
    return r;
}

std::string WriteFioriBlock(const PeakToBackground& r) {
    return "\n********** Results of Fiori P/B ratio **********\n" +
           MeasuredNiKIntensities(r.net, r.background) +
           "\n\t\tWindowWidth for 10 eV: " + Fixed(r.windowWidth10eV, 1) +
           "\n\n\t\tFiori P/B:         " + Fixed(r.fiori, 2) +
           SigmaErrorLines(r.fioriErrors, 2, " ") + kBlockEnd;
}

std::string WriteTotalBlock(const PeakToBackground& r) {
    return "\n********** Results of total P/B ratio **********\n" +
           MeasuredNiKIntensities(r.net, r.background) +
           "\n\n\t\tTotal P/B:         " + Fixed(r.total, 2) +
           SigmaErrorLines(r.totalErrors, 2, " ") + kBlockEnd;
}

}  // namespace xray
