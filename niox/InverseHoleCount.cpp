/*
 * Computes the inverse hole count, net Ni K over net Mo K, from the integrated window table, with
 * perturbation errors and a counting uncertainty, and writes it as a report block.
 */
#include "niox/InverseHoleCount.h"

#include "niox/CountingUncertainty.h"

#include "niox/ReportFormat.h"

namespace xray {

InverseHoleCount ComputeInverseHoleCount(const WindowTable& windows) {
    InverseHoleCount r;
    r.niNet = windows(kNickelK, kNet);
    r.niBackground = windows(kNickelK, kBackground);
    r.moNet = windows(kMolybdenumK, kNet);
    r.moBackground = windows(kMolybdenumK, kBackground);
    // The ratio is a lambda over an array so that PerturbationError can evaluate it again on
    // perturbed net counts.
    const auto ratio = [](const std::array<double, 2>& n) { return n[0] / n[1]; };
    r.ratio = ratio({r.niNet, r.moNet});
    r.errors = PerturbationError<2>({r.niNet, r.moNet}, ratio);
    // A second 1-sigma figure from NetRatioUncertainty over both windows; the report block does
    // not print it.
    r.uncertainty = NetRatioUncertainty(windows, kNickelK, kMolybdenumK);
    return r;
}

std::string WriteInverseHoleCountBlock(const InverseHoleCount& r) {
    // The gross Mo K count is rebuilt as net plus background; the Ni K lines come from
    // MeasuredNiKIntensities.
    return "\n******** Results of inverse hole-count *********\n" +
           MeasuredNiKIntensities(r.niNet, r.niBackground) +
           "\n\t\tGross MoK peak: " + Fixed(r.moNet + r.moBackground, 1) +
           " (count)\n\t\tMoK backgound:  " + Fixed(r.moBackground, 1) +
           " (count)\n\t\tNet MoK peak:   " + Fixed(r.moNet, 1) +
           " (count)\n\n\t\tInverse hole-count: " + Fixed(r.ratio, 2) +
           SigmaErrorLines(r.errors, 2, "  ") + kBlockEnd;
}

}  // namespace xray
