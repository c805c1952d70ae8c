// _evaluate and _NiOxEvaluation: the NiOx evaluations of a spectrum through the record
// library, as `xrayutils niox --json` evaluates a file, and the module's report of them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "niox/NiOxNumbers.h"
#include "niox/NiOxReport.h"
#include "python/bindings/Bindings.h"
#include "python/bindings/JsonToPython.h"
#include "python/bindings/NumpyViews.h"
#include "python/bindings/SpectrumObject.h"

namespace py = pybind11;

namespace xraypy {

namespace {

using xray::NiOxSelection;
using xrayutils::SpectrumEvaluation;

// Pairs a public name with the NiOxSelection member it sets, so Select, SelectedNames and
// ModuleSelection all work from the one table.
struct EvaluationName {
    const char* name;
    bool NiOxSelection::*member;
};

// The evaluations, named as the program's flags name them: the module's seven, then those of
// the records only.
constexpr EvaluationName kEvaluationNames[] = {
    {"resolution", &NiOxSelection::energyResolution},
    {"hole_count", &NiOxSelection::inverseHoleCount},
    {"fiori", &NiOxSelection::fioriPB},
    {"total_pb", &NiOxSelection::totalPB},
    {"mo_kl", &NiOxSelection::moKL},
    {"solid_angle", &NiOxSelection::solidAngle},
    {"efficiency", &NiOxSelection::detectorEfficiency},
    {"detector_resolution", &NiOxSelection::detectorResolution},
    {"energy_scale", &NiOxSelection::energyScale},
    {"count_rate", &NiOxSelection::countRate},
};

// The module's report makes the first seven.
constexpr std::size_t kModuleEvaluations = 7;

// One evaluated spectrum: its evaluation (with its own copy of the spectrum) and what the
// records and the report say about where it came from.
struct EvaluationObject {
    // Holds the selection, thickness, results and spectrum copy that record, report and fit_curve
    // read back later.
    SpectrumEvaluation evaluation;
    // These flags are copied from the spectrum; when one is false, RecordOf writes null for the
    // record's file or name.
    bool hasFile = false;
    bool hasName = false;
    // The units and report name are used only in the module's report header.
    std::string units;
    std::string reportName;
};

// The names of the first `count` evaluations, comma-separated.
std::string EvaluationNameList(std::size_t count = std::size(kEvaluationNames)) {
    std::string list;
    for (std::size_t k = 0; k < count; ++k)
        list += std::string(k == 0 ? "" : ", ") + kEvaluationNames[k].name;
    return list;
}

void Select(NiOxSelection& selection, const std::string& name) {
    // "all" is not a table entry, so it is checked first; it overwrites whatever earlier names
    // set.
    if (name == "all") {
        selection = NiOxSelection::All();
        return;
    }
    for (const EvaluationName& e : kEvaluationNames) {
        if (name == e.name) {
            // Names only set flags and never clear them, so a duplicate name has no further
            // effect.
            selection.*e.member = true;
            return;
        }
    }
    // The message lists all ten names, including those only the records make.
    throw py::value_error("unknown evaluation \"" + name + "\"; the evaluations are " +
                          EvaluationNameList() + ", or all");
}

// As `niox` selects: every evaluation without names, the solid angle and the efficiencies only with
// a film thickness; named ones that need the thickness are refused without it.
NiOxSelection SelectionOf(const std::optional<std::vector<std::string>>& names,
                          std::optional<double> thickness) {
    NiOxSelection s;
    if (!names) {
        s = NiOxSelection::All();
        // Without names, the solid angle and efficiency follow the thickness: a missing thickness
        // turns both off instead of refusing.
        s.solidAngle = s.detectorEfficiency = thickness.has_value();
        return s;
    }
    for (const std::string& name : *names)
        Select(s, name);
    // An empty list reaches this point with nothing set and is refused, unlike None.
    if (!s.Any())
        throw py::value_error("no evaluation selected; evaluations=None selects them all");
    if ((s.solidAngle || s.detectorEfficiency) && !thickness)
        throw py::value_error(
            "the solid angle and the detector efficiency need the film thickness: "
            "thickness_nm=NM");
    return s;
}

std::vector<std::string> SelectedNames(const NiOxSelection& s) {
    // The names come back in table order, not the caller's order, and without duplicates.
    std::vector<std::string> names;
    for (const EvaluationName& e : kEvaluationNames)
        if (s.*e.member)
            names.push_back(e.name);
    return names;
}

EvaluationObject Evaluate(const SpectrumObject& spectrum,
                          const std::optional<std::vector<std::string>>& names,
                          std::optional<double> thickness) {
    // The selection is checked while the GIL is still held, because its errors are Python
    // exceptions.
    const NiOxSelection selection = SelectionOf(names, thickness);
    EvaluationObject e;
    e.hasFile = spectrum.hasFile;
    e.hasName = spectrum.hasName;
    e.units = spectrum.units;
    e.reportName = ReportName(spectrum);
    // The GIL is released only after every field of the spectrum object is copied; the evaluation
    // that follows is plain C++.
    py::gil_scoped_release released;
    e.evaluation = xrayutils::EvaluateSpectrum(spectrum.read, selection, thickness);
    return e;
}

xrayutils::Json RecordOf(const EvaluationObject& e) {
    xrayutils::Json record = xrayutils::NiOxRecord(e.evaluation);
    if (!e.hasFile)
        record["file"] = nullptr;
    if (!e.hasName)
        record["name"] = nullptr;
    return record;
}

// The selected evaluations the module makes; refused when there are none.
NiOxSelection ModuleSelection(const NiOxSelection& selection) {
    // Only the first seven flags are copied, so detector_resolution, energy_scale and count_rate
    // never reach the module's report. For example, selecting only count_rate passes SelectionOf
    // but is refused here.
    NiOxSelection module;
    for (std::size_t k = 0; k < kModuleEvaluations; ++k)
        module.*kEvaluationNames[k].member = selection.*kEvaluationNames[k].member;
    if (!module.Any())
        throw py::value_error(
            "The module's report has none of the evaluations selected; it makes " +
            EvaluationNameList(kModuleEvaluations) + ".");
    return module;
}

// The module's report: its evaluations print figures the records fail (FailImpossibleFigures),
// so the spectrum is evaluated again as the module evaluates it.
std::string Report(const EvaluationObject& e) {
    const SpectrumEvaluation& ev = e.evaluation;
    const xrayutils::ReadSpectrum& s = ev.spectrum;
    // The records' results are not reused: the spectrum is evaluated again with the module's
    // selection, and the GIL is released only around that step.
    const NiOxSelection selection = ModuleSelection(ev.selection);
    xray::NiOxResults results;
    {
        py::gil_scoped_release released;
        results = xray::EvaluateNiOxSpectrum(
            s.AsNiOxSpectrum(), selection,
            xrayutils::AcquisitionOf(s.record, ev.thickness.value_or(0.0)));
    }
    // The header is built with the GIL held, with the channel count narrowed to the uint32_t the
    // plugin's header takes.
    const std::string header = xray::WriteNiOxHeader(e.reportName, s.offset, s.step, e.units,
                                                     static_cast<uint32_t>(s.counts.size()));
    try {
        return xray::WriteNiOxReport(header, selection, results);
    } catch (const std::runtime_error& failed) {
        // The runtime_error's message is kept as the text of a Python ValueError; other exception
        // types pass on unchanged.
        throw py::value_error(failed.what());
    }
}

py::object FitCurve(py::object self) {
    // Self is taken as a Python object so that it can be handed to ReadOnlyView along with the
    // curve's storage.
    const EvaluationObject& e = self.cast<const EvaluationObject&>();
    const xray::NiOxResults& r = e.evaluation.results;
    // The result is None unless the energy resolution produced a result.
    if (!r.energyResolution.result)
        return py::none();
    return ReadOnlyView(r.fitCurve.data(), static_cast<std::size_t>(r.fitCurve.count()), self);
}

py::list RecordFigures() {
    py::list figures;
    for (const xray::NiOxFigure& f : xray::NiOxFigures()) {
        py::dict figure;
        // Each dict names its block and figure by key, with the label, unit, decimals and headline
        // flag from the number's description.
        figure["block"] = f.block->key;
        figure["key"] = f.number->key;
        figure["label"] = f.number->label;
        figure["unit"] = f.number->unit;
        figure["decimals"] = f.number->decimals;
        figure["headline"] = f.number->Headline();
        figures.append(figure);
    }
    return figures;
}

void BindEvaluationClass(py::module_& module) {
    // A shared_ptr holder matches the make_shared result that _evaluate returns.
    py::class_<EvaluationObject, std::shared_ptr<EvaluationObject>>(
        module, "_NiOxEvaluation", "The NiOx evaluations of one spectrum.")
        .def(
            "record", [](const EvaluationObject& e) { return ToPython(RecordOf(e)); },
            "The record `xrayutils niox --json` writes, as a new dict.")
        .def("report", &Report, "The module's text report.")
        .def_property_readonly("fit_curve", &FitCurve, "The fitted Gaussian per channel, or None.")
        .def_property_readonly(
            "evaluations",
            [](const EvaluationObject& e) { return SelectedNames(e.evaluation.selection); })
        .def_property_readonly("thickness_nm",
                               [](const EvaluationObject& e) { return e.evaluation.thickness; });
}

}  // namespace

void BindEvaluation(py::module_& module) {
    BindEvaluationClass(module);
    module.def(
        "_evaluate",
        [](const SpectrumObject& spectrum, std::optional<std::vector<std::string>> evaluations,
           std::optional<double> thickness) {
            // Evaluate checks the selection before copying anything, so a bad name raises before
            // any work is done.
            return std::make_shared<EvaluationObject>(Evaluate(spectrum, evaluations, thickness));
        },
        py::arg("spectrum"), py::arg("evaluations") = py::none(),
        py::arg("thickness_nm") = py::none(),
        "Evaluates the spectrum as `xrayutils niox --json` does, with the GIL released.");
    module.def(
        "record_blocks",
        [] {
            std::vector<std::string> keys;
            // The keys come from NiOxRecordBlocks in record order, not from kEvaluationNames.
            for (const xray::NiOxBlock& block : xray::NiOxRecordBlocks())
                keys.push_back(block.key);
            return keys;
        },
        "The keys of the record's evaluation blocks, in record order.");
    module.def("record_figures", &RecordFigures,
               "The figures people read, block by block, each block's headline first.");
    module.def(
        "evaluation_names",
        [] {
            std::vector<std::string> names;
            // The ten table names are listed; "all" is accepted by Select but not listed here.
            for (const EvaluationName& e : kEvaluationNames)
                names.push_back(e.name);
            return names;
        },
        "The names evaluate_niox's `evaluations` takes (and \"all\").");
}

}  // namespace xraypy
