// _contamination and _filter: the ice and carbon layers of one spectrum against another, as
// `xrayutils icec --json` gives them, and the module's four spectrum filters.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "filter/FilterTypes.h"
#include "python/bindings/Bindings.h"
#include "python/bindings/JsonToPython.h"
#include "python/bindings/NumpyViews.h"
#include "python/bindings/SpectrumObject.h"

namespace py = pybind11;

namespace xraypy {

namespace {

using xrayutils::Json;

Json FileOf(const SpectrumObject& s) {
    return s.hasFile ? Json(s.read.file) : Json();
}

// {"reference", "file", "ice_nm": {...}, "carbon_nm": {...}}: the layers of `spectrum` less
// those of `reference`, as icec --json writes them.
Json ContaminationRecord(const SpectrumObject& reference, const SpectrumObject& spectrum) {
    xray::Contamination c;
    {
        py::gil_scoped_release released;
        c = xrayutils::ContaminationAgainst(spectrum.read, reference.read);
    }
    Json record{{"reference", FileOf(reference)}, {"file", FileOf(spectrum)}};
    const Json layers = xrayutils::ContaminationJson(c);
    for (const auto& [key, layer] : layers.items())
        record[key] = layer;
    return record;
}

const xray::FilterTypeInfo& FilterOf(uint32_t type) {
    const xray::FilterTypeInfo* filter = xray::FindFilterType(type);
    if (filter == nullptr)
        throw py::value_error("FilterType is out of range, should be 1-4.");
    return *filter;
}

// The module's filter of the spectrum's channels (8-byte reals of its 4-byte values) with
// its 4-byte calibration; the resolution in eV, which the top-hats need.
std::vector<double> Filtered(const SpectrumObject& spectrum, uint32_t type,
                             std::optional<double> resolutionEv) {
    const xray::FilterTypeInfo& filter = FilterOf(type);
    const double resolution = resolutionEv.value_or(std::nan(""));
    if (filter.NeedsResolution() && !(resolution > 0.0 && std::isfinite(resolution)))
        throw py::value_error(
            "The top-hat filters need the detector resolution in eV: give a positive "
            "resolution_ev.");
    const std::vector<double>& counts = spectrum.read.counts;
    xray::Array1D<double> values(static_cast<int32_t>(counts.size()));
    std::copy(counts.begin(), counts.end(), values.begin());
    {
        py::gil_scoped_release released;
        filter.run(spectrum.read.offset, spectrum.read.step, resolution / 1000.0, values);
    }
    return std::vector<double>(values.begin(), values.end());
}

}  // namespace

void BindTools(py::module_& module) {
    module.def(
        "_contamination",
        [](const SpectrumObject& reference, const SpectrumObject& spectrum) {
            return ToPython(ContaminationRecord(reference, spectrum));
        },
        py::arg("reference"), py::arg("spectrum"),
        "The spectrum's ice and carbon layers less the reference's, as icec --json.");
    module.def(
        "_filter",
        [](const SpectrumObject& spectrum, uint32_t type, std::optional<double> resolutionEv) {
            return OwningArray(Filtered(spectrum, type, resolutionEv));
        },
        py::arg("spectrum"), py::arg("type"), py::arg("resolution_ev") = py::none(),
        "The spectrum filtered by filter type 1 to 4, as a new array.");
    module.def(
        "filter_name", [](uint32_t type) { return std::string(FilterOf(type).name); },
        py::arg("type"), "The module's name of filter type 1 to 4 (\"first derivative\", ...).");
}

}  // namespace xraypy
