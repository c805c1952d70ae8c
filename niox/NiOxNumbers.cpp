/*
 * Builds the tables of NiOx numbers: one NiOxBlock per evaluation, put together by the BlockRows
 * builder from NumberInfo rows and lambdas that read one field of that evaluation's result. Each
 * row's value closure captures a pointer to the NiOxResults member that holds the evaluation, and
 * dereferences its optional result without checking it. It may therefore be called only once the
 * block's outcome reports success. NiOxRecordBlocks builds the blocks once in a function-local
 * static, and NiOxFigures keeps pointers into that vector. ContaminationNumbers is a separate
 * table of the same shape, read from a Contamination.
 */
#include "niox/NiOxNumbers.h"

#include <limits>
#include <utility>

namespace xray {

// Indexed by sigma minus one. AddValue uses all three as the keys of its error rows, and index 0
// as the value row's errorKey.
const char* const kSigmaErrorKeys[3] = {"error_1sigma", "error_2sigma", "error_3sigma"};
// AddValue sets this as a value row's uncertaintyKey only when it receives an uncertainty getter;
// without one, QcErrorKey falls back to errorKey.
const char* const kUncertaintyKey = "uncertainty_1sigma";

namespace {

const char* const kCounts = "counts";
// The unit of both detector-efficiency blocks.
const char* const kEfficiency = "cps/nA/sr";

template <typename Result>
using ResultOf = std::function<const Result&(const NiOxResults&)>;

// A block's outcome from its evaluation in the results.
template <typename Result>
std::function<BlockOutcome(const NiOxResults&)> OutcomeOf(
    Evaluation<Result> NiOxResults::*evaluation) {
    // Success depends only on whether the optional result holds a value. An evaluation with no
    // result and an empty error gives the outcome with neither success nor a message.
    return [evaluation](const NiOxResults& r) {
        const Evaluation<Result>& e = r.*evaluation;
        return BlockOutcome{e.result.has_value(), e.error};
    };
}

// The rows of one block, whose numbers all come from one evaluation's result.
template <typename Result>
class BlockRows {
  public:
    // Every row, list and the outcome of the finished block read through this one member pointer.
    explicit BlockRows(Evaluation<Result> NiOxResults::*evaluation) : fEvaluation(evaluation) {}

    // A number without counting errors.
    BlockRows& Add(NumberInfo info, std::function<double(const Result&)> take) {
        NiOxNumber n;
        // Assigning through the NumberInfo base fills key, label, unit, decimals, uses, errorKey
        // and uncertaintyKey, so only value is left to set.
        static_cast<NumberInfo&>(n) = std::move(info);
        // The member pointer and take are captured by value, so the closure outlives the builder.
        // It dereferences the optional result unchecked, so it depends on the block's outcome
        // having succeeded.
        n.value = [evaluation = fEvaluation, take](const NiOxResults& r) {
            return take(*(r.*evaluation).result);
        };
        // Rows are appended in call order, and that order is the record order.
        fRows.push_back(std::move(n));
        return *this;
    }

    // "value" followed by its 1, 2 and 3 sigma errors, and by its counting uncertainty when
    // `uncertainty` is given.
    BlockRows& AddValue(NumberInfo info, std::function<double(const Result&)> take,
                        std::function<SigmaErrors(const Result&)> errors,
                        std::function<double(const Result&)> uncertainty = nullptr) {
        // Every value row of a block is keyed "value", so a block built with AddValue has room for
        // only one AddValue call; a second would repeat the keys and Find would return the first.
        // For the inverse hole count this gives the rows value, error_1sigma, error_2sigma,
        // error_3sigma, uncertainty_1sigma, then the plain rows.
        info.key = "value";
        info.errorKey = kSigmaErrorKeys[0];
        if (uncertainty)
            info.uncertaintyKey = kUncertaintyKey;
        // Copied before info is moved into Add, because the error rows' labels and units are built
        // from them afterwards.
        const int decimals = info.decimals;
        const std::string unit = info.unit;
        const std::string label = info.label;
        Add(std::move(info), std::move(take));
        // For k = 0..2 the row is keyed kSigmaErrorKeys[k], labelled with k + 1 (for example
        // "Fiori P/B, error 2σ") and reads errors(r)[k]. Each error row therefore calls the errors
        // getter again for its own element.
        for (int k = 0; k < 3; ++k)
            Add({kSigmaErrorKeys[k], label + ", error " + std::to_string(k + 1) + "\u03c3", unit,
                 decimals},
                [errors, k](const Result& r) { return errors(r)[k]; });
        // The uncertainty row, when there is one, comes after the three error rows.
        if (uncertainty)
            Add({kUncertaintyKey, label + ", counting uncertainty 1\u03c3", unit, decimals},
                std::move(uncertainty));
        return *this;
    }

    // A list after the numbers; `items` REQUIRES the evaluation's result.
    BlockRows& AddList(std::string key, std::string nameKey,
                       std::function<std::vector<NiOxListItem>(const Result&)> items) {
        // Lists are kept apart from the rows and written after every number; their closure
        // dereferences the result unchecked, like a row's value.
        fLists.push_back(NiOxList{std::move(key), std::move(nameKey),
                                  [evaluation = fEvaluation, items](const NiOxResults& r) {
                                      return items(*(r.*evaluation).result);
                                  }});
        return *this;
    }

    // Moves the rows and lists out, so this is the last step of a chain. After it the builder no
    // longer holds them.
    NiOxBlock Block(std::string key) {
        return NiOxBlock{std::move(key), OutcomeOf(fEvaluation), std::move(fRows),
                         std::move(fLists)};
    }

  private:
    Evaluation<Result> NiOxResults::*fEvaluation;
    std::vector<NiOxNumber> fRows;
    std::vector<NiOxList> fLists;
};

// Plain rows only. The two module FWHM rows name their error rows, which come later in the same
// block, as errorKey. Ni Kα FWHM is shown, and Mn Kα FWHM is both shown and the headline.
NiOxBlock EnergyResolutionBlock() {
    using R = EnergyResolution;
    return BlockRows<R>(&NiOxResults::energyResolution)
        .Add({"peak_height_counts", "Ni K\u03b1 peak height", kCounts, 1},
             [](const R& e) { return e.peakHeight; })
        .Add({"peak_position_kev", "Ni K\u03b1 peak position", "keV", 3},
             [](const R& e) { return e.peakPosition; })
        .Add({"sigma_ev", "Ni K\u03b1 standard deviation", "eV", 1},
             [](const R& e) { return e.sigma; })
        .Add({"fwhm_ni_ka_ev", "Ni K\u03b1 FWHM (module)", "eV", 1, kShown, "fwhm_ni_ka_error_ev"},
             [](const R& e) { return e.fwhmNiKa; })
        .Add({"fwtm_ni_ka_ev", "FWTM at Ni K\u03b1", "eV", 1},
             [](const R& e) { return e.fwtmNiKa; })
        .Add({"fwhm_mn_ka_ev", "Mn K\u03b1 FWHM (module, 0.926 \u00d7 Ni K\u03b1)", "eV", 1,
              kShown | kHeadline, "fwhm_mn_ka_error_ev"},
             [](const R& e) { return e.fwhmMnKa; })
        .Add({"fwhm_ni_ka_error_ev", "Ni K\u03b1 FWHM (module), error 1\u03c3", "eV", 1},
             [](const R& e) { return e.fwhmNiKaError; })
        .Add({"fwhm_mn_ka_error_ev", "Mn K\u03b1 FWHM (module), error 1\u03c3", "eV", 1},
             [](const R& e) { return e.fwhmMnKaError; })
        .Block("energy_resolution");
}

// The Mn Kα FWHM of the doublet fit is the only row that is shown, tracked and headline. The Ni
// Kα1 FWHM is shown only, and the rest are record-only.
NiOxBlock DetectorResolutionBlock() {
    using R = DetectorResolution;
    return BlockRows<R>(&NiOxResults::detectorResolution)
        .Add({"fwhm_mn_ka_ev", "Mn K\u03b1 FWHM (doublet fit, ISO 15632 style)", "eV", 1,
              kShown | kTracked | kHeadline, "fwhm_mn_ka_error_ev"},
             [](const R& d) { return d.fwhmMnKa; })
        .Add({"fwhm_mn_ka_error_ev", "Mn K\u03b1 FWHM (doublet fit), error 1\u03c3", "eV", 1},
             [](const R& d) { return d.fwhmMnKaError; })
        .Add({"fwhm_ni_ka_ev", "Ni K\u03b11 FWHM (doublet fit)", "eV", 1, kShown,
              "fwhm_ni_ka_error_ev"},
             [](const R& d) { return d.fwhmNiKa; })
        .Add({"fwhm_ni_ka_error_ev", "Ni K\u03b11 FWHM (doublet fit), error 1\u03c3", "eV", 1},
             [](const R& d) { return d.fwhmNiKaError; })
        .Add({"peak_shift_ev", "Ni K\u03b1 shift from its reference energy", "eV", 1},
             [](const R& d) { return d.peakShift; })
        .Add({"chi2_per_dof", "Doublet fit \u03c7\u00b2 per degree of freedom", "", 2},
             [](const R& d) { return d.chi2PerDof; })
        .Block("detector_resolution");
}

// AddValue yields five rows (value, three sigma errors, counting uncertainty) ahead of the two
// net-count rows.
NiOxBlock InverseHoleCountBlock() {
    using R = InverseHoleCount;
    return BlockRows<R>(&NiOxResults::inverseHoleCount)
        .AddValue(
            {"", "Inverse hole count", "", 2, kShown | kTracked},
            [](const R& h) { return h.ratio; }, [](const R& h) { return h.errors; },
            [](const R& h) { return h.uncertainty; })
        .Add({"ni_k_net_counts", "Net Ni K counts", kCounts, 1}, [](const R& h) { return h.niNet; })
        .Add({"mo_k_net_counts", "Net Mo K counts", kCounts, 1}, [](const R& h) { return h.moNet; })
        .Block("inverse_hole_count");
}

// Both P/B blocks come from one PeakToBackground type. `fiori` chooses the fields read, the label
// and the block key, and the caller passes the matching member pointer (fioriPB with true, totalPB
// with false).
NiOxBlock PeakToBackgroundBlock(Evaluation<PeakToBackground> NiOxResults::*evaluation, bool fiori) {
    using R = PeakToBackground;
    BlockRows<R> rows(evaluation);
    if (fiori)
        rows.AddValue(
            {"", "Fiori P/B", "", 2, kShown | kTracked}, [](const R& p) { return p.fiori; },
            [](const R& p) { return p.fioriErrors; },
            [](const R& p) { return p.fioriUncertainty; });
    else
        rows.AddValue(
            {"", "Total P/B", "", 2, kShown | kTracked}, [](const R& p) { return p.total; },
            [](const R& p) { return p.totalErrors; },
            [](const R& p) { return p.totalUncertainty; });
    // The key depends only on `fiori`, so a mismatched member pointer would go unnoticed here.
    return rows.Block(fiori ? "fiori_pb" : "total_pb");
}

NiOxBlock MoKLBlock() {
    using R = MoKLRatio;
    return BlockRows<R>(&NiOxResults::moKL)
        .AddValue(
            {"", "Mo K/L ratio", "", 2, kShown | kTracked}, [](const R& m) { return m.ratio; },
            [](const R& m) { return m.errors; }, [](const R& m) { return m.uncertainty; })
        .Add({"mo_k_net_counts", "Net Mo K counts", kCounts, 1}, [](const R& m) { return m.kNet; })
        .Add({"mo_l_net_counts", "Net Mo L counts", kCounts, 1}, [](const R& m) { return m.lNet; })
        .Block("mo_kl_ratio");
}

// Record-only film thickness follows the tracked solid angle; the block's key carries the unit
// suffix.
NiOxBlock SolidAngleBlock() {
    using R = SolidAngle;
    return BlockRows<R>(&NiOxResults::solidAngle)
        .AddValue(
            {"", "Collection solid angle", "sr", 4, kShown | kTracked},
            [](const R& a) { return a.solidAngle; }, [](const R& a) { return a.solidAngleErrors; },
            [](const R& a) { return a.solidAngleUncertainty; })
        .Add({"thickness_nm", "NiOx film thickness", "nm", 1},
             [](const R& a) { return a.filmThickness; })
        .Block("solid_angle_sr");
}

// Both efficiency blocks read a SolidAngle result, but from the detectorEfficiency evaluation. No
// uncertainty getter is passed, so these value rows have no uncertainty row, their QcErrorKey is
// error_1sigma, and they are shown but not tracked.
NiOxBlock EfficiencyBlock(bool normalized) {
    using R = SolidAngle;
    BlockRows<R> rows(&NiOxResults::detectorEfficiency);
    if (normalized)
        rows.AddValue(
            {"", "Normalized detector efficiency", kEfficiency, 4, kShown},
            [](const R& a) { return a.normalisedEfficiency; },
            [](const R& a) { return a.normalisedEfficiencyErrors; });
    else
        rows.AddValue(
            {"", "Detector efficiency", kEfficiency, 4, kShown},
            [](const R& a) { return a.efficiency; }, [](const R& a) { return a.efficiencyErrors; });
    // The unnormalised block comes first in NiOxRecordBlocks, as EfficiencyBlock(false).
    return rows.Block(normalized ? "normalized_detector_efficiency" : "detector_efficiency");
}

// One item per energy-scale line, in the order of e.lines, each with three keyed numbers; no lines
// give an empty list.
std::vector<NiOxListItem> ScaleLines(const EnergyScale& e) {
    std::vector<NiOxListItem> items;
    for (const EnergyScaleLine& line : e.lines)
        items.push_back(NiOxListItem{line.name,
                                     {{"reference_ev", line.referenceEv},
                                      {"measured_ev", line.measuredEv},
                                      {"error_ev", line.errorEv}}});
    return items;
}

// The zero offset is the headline, and both it and the gain deviation are tracked. The "lines"
// list, named by "line", follows the four numbers.
NiOxBlock EnergyScaleBlock() {
    using R = EnergyScale;
    return BlockRows<R>(&NiOxResults::energyScale)
        .Add({"zero_offset_ev", "Zero offset", "eV", 1, kShown | kTracked | kHeadline,
              "zero_offset_error_ev"},
             [](const R& e) { return e.zeroOffset; })
        .Add({"zero_offset_error_ev", "Zero offset, error 1\u03c3", "eV", 1},
             [](const R& e) { return e.zeroOffsetError; })
        .Add({"gain_deviation_percent", "Gain deviation", "%", 3, kShown | kTracked,
              "gain_deviation_error_percent"},
             [](const R& e) { return e.gainDeviationPercent; })
        .Add({"gain_deviation_error_percent", "Gain deviation, error 1\u03c3", "%", 3},
             [](const R& e) { return e.gainDeviationPercentError; })
        .AddList("lines", "line", ScaleLines)
        .Block("energy_scale");
}

// An absent figure is not a number, which the records write as null.
double OrNan(const std::optional<double>& value) {
    // A present value passes through unchanged, including a NaN, so in the record an absent figure
    // and a computed NaN look the same.
    return value.value_or(std::numeric_limits<double>::quiet_NaN());
}

// Each of the four figures is optional in CountRate and becomes NaN when absent. The dead time is
// the only headline.
NiOxBlock CountRateBlock() {
    using R = CountRate;
    return BlockRows<R>(&NiOxResults::countRate)
        .Add({"live_time_s", "Live time", "s", 1}, [](const R& c) { return OrNan(c.liveTime); })
        .Add({"real_time_s", "Real time", "s", 1}, [](const R& c) { return OrNan(c.realTime); })
        .Add({"dead_time_percent", "Dead time", "%", 1, kShown | kHeadline},
             [](const R& c) { return OrNan(c.deadTimePercent); })
        .Add({"output_count_rate_cps", "Output count rate", "cps", 0, kShown},
             [](const R& c) { return OrNan(c.outputCountRate); })
        .Block("count_rate");
}

// The errorKey is fixed to error_1sigma. Unlike a NiOxNumber value row, the three errors are
// returned together by one errors getter, not as separate rows.
ContaminationNumber Layer(NumberInfo info, double Contamination::*value,
                          SigmaErrors Contamination::*errors) {
    ContaminationNumber n;
    static_cast<NumberInfo&>(n) = std::move(info);
    n.errorKey = kSigmaErrorKeys[0];
    n.value = [value](const Contamination& c) { return c.*value; };
    n.errors = [errors](const Contamination& c) { return c.*errors; };
    return n;
}

}  // namespace

// A linear scan that returns the first match. Keys are unique only within a block: fwhm_mn_ka_ev
// appears in two blocks.
const NiOxNumber* NiOxBlock::Find(const std::string& numberKey) const {
    for (const NiOxNumber& n : numbers)
        if (n.key == numberKey)
            return &n;
    return nullptr;
}

const std::vector<NiOxBlock>& NiOxRecordBlocks() {
    // Built once, on first call, as a function-local static. The Fiori block comes before the
    // total block, and the plain efficiency before the normalised one.
    static const std::vector<NiOxBlock> blocks = {
        EnergyResolutionBlock(),
        DetectorResolutionBlock(),
        InverseHoleCountBlock(),
        PeakToBackgroundBlock(&NiOxResults::fioriPB, true),
        PeakToBackgroundBlock(&NiOxResults::totalPB, false),
        MoKLBlock(),
        SolidAngleBlock(),
        EfficiencyBlock(false),
        EfficiencyBlock(true),
        EnergyScaleBlock(),
        CountRateBlock(),
    };
    return blocks;
}

const std::vector<NiOxFigure>& NiOxFigures() {
    // The pointers stored here point into the static vector of NiOxRecordBlocks. That vector is
    // const, so they stay valid for the program's lifetime.
    static const std::vector<NiOxFigure> figures = [] {
        std::vector<NiOxFigure> all;
        // Two passes per block put its headline numbers first. For energy_resolution that gives Mn
        // Kα FWHM, then Ni Kα FWHM.
        for (const NiOxBlock& block : NiOxRecordBlocks()) {
            for (const NiOxNumber& n : block.numbers)
                if (n.Shown() && n.Headline())
                    all.push_back({&block, &n});
            // The second pass adds the shown numbers that are not headlines, in record order.
            for (const NiOxNumber& n : block.numbers)
                if (n.Shown() && !n.Headline())
                    all.push_back({&block, &n});
        }
        return all;
    }();
    return figures;
}

const std::vector<ContaminationNumber>& ContaminationNumbers() {
    // The ice layer is the headline; both layers are shown and tracked.
    static const std::vector<ContaminationNumber> numbers = {
        Layer({"ice_nm", "Ice layer, less the reference's", "nm", 1, kShown | kTracked | kHeadline},
              &Contamination::ice, &Contamination::iceErrors),
        Layer({"carbon_nm", "Carbon layer, less the reference's", "nm", 1, kShown | kTracked},
              &Contamination::carbon, &Contamination::carbonErrors),
    };
    return numbers;
}

}  // namespace xray
