/*
 * Computes the Mo K over Mo L ratio of net counts from the window table, with perturbation errors
 * and a counting uncertainty, and writes its report block.
 */
#include "niox/MoKLRatio.h"

#include "niox/CountingUncertainty.h"

#include "niox/ReportFormat.h"

namespace xray {

MoKLRatio ComputeMoKLRatio(const WindowTable& windows) {
    MoKLRatio r;
    r.kNet = windows(kMolybdenumK, kNet);
    r.lNet = windows(kMolybdenumL, kNet);
    const auto ratio = [](const std::array<double, 2>& n) { return n[0] / n[1]; };
    // Net counts of 5000 Mo K and 2000 Mo L give a ratio of 2.50.
    r.ratio = ratio({r.kNet, r.lNet});
    r.errors = PerturbationError<2>({r.kNet, r.lNet}, ratio);
    r.uncertainty = NetRatioUncertainty(windows, kMolybdenumK, kMolybdenumL);
    return r;
}

std::string WriteMoKLRatioBlock(const MoKLRatio& r) {
    // The block prints only the net counts, the ratio and the perturbation errors; the uncertainty
    // is left out.
    return "\n************ Results of Mo K/L ratio ***********\n"
           "\t\tMeasured intensities\n\t\tNet MoK peak: " +
           Fixed(r.kNet, 1) + " (count)\n\t\tNet Mo L peak:  " + Fixed(r.lNet, 1) +
           " (count)\n\n\t\tMo K/L ratio:         " + Fixed(r.ratio, 2) +
           SigmaErrorLines(r.errors, 2, " ") + kBlockEnd;
}

}  // namespace xray
