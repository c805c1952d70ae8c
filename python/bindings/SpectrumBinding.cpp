/*
 * Exposes spectra to Python as the _Spectrum class and two factory functions. One factory reads an
 * EMSA/MAS file and the other takes a numpy array plus keyword-only header values. Both build a
 * SpectrumObject and hand it to Python in a shared_ptr, the holder the class is declared with. The
 * counts property lends the spectrum's own channel memory to numpy without copying, with the
 * Python object as the array's base, so the spectrum lives as long as any view of it. The
 * calibration, file, name and metadata are read-only properties or calls that convert on every
 * access.
 */
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>

#include "python/bindings/Bindings.h"
#include "python/bindings/JsonToPython.h"
#include "python/bindings/NumpyViews.h"
#include "python/bindings/SpectrumObject.h"

namespace py = pybind11;

namespace xraypy {

namespace {

using Holder = std::shared_ptr<SpectrumObject>;
using Counts = py::array_t<double, py::array::c_style | py::array::forcecast>;

// None stands for a file or name that was never given, so an empty string stays distinct from an
// absent one.
py::object TextOrNone(bool given, const std::string& text) {
    return given ? py::object(py::str(text)) : py::object(py::none());
}

Holder FromValues(const Counts& counts, double offsetKev, double stepKev,
                  const AcquisitionValues& values, const std::optional<std::string>& file,
                  const std::optional<std::string>& name) {
    // The Counts type makes any numeric input into C-contiguous doubles, but it does not flatten
    // the shape, and size() would count every element. A 2×1024 array is therefore refused here
    // with "these have 2 dimensions." rather than being read as 2048 channels.
    if (counts.ndim() != 1)
        throw py::value_error("A spectrum's counts are one-dimensional; these have " +
                              std::to_string(counts.ndim()) + " dimensions.");
    return std::make_shared<SpectrumObject>(
        SpectrumFromValues(counts.data(), static_cast<std::size_t>(counts.size()), offsetKev,
                           stepKev, values, file, name));
}

void BindSpectrumClass(py::module_& module) {
    // Declaring Holder as the holder lets the factories return std::shared_ptr<SpectrumObject>
    // directly. Python then shares ownership of the object instead of copying it.
    py::class_<SpectrumObject, Holder>(module, "_Spectrum",
                                       "A spectrum as the module's evaluations see it.")
        .def_property_readonly(
            "counts",
            [](py::object self) {
                // The lambda takes the Python object rather than the C++ reference so that it can
                // pass that object as the view's owner. numpy then keeps a reference to it for as
                // long as the array lives.
                const SpectrumObject& s = self.cast<const SpectrumObject&>();
                // No copy is made: the view points into the spectrum's own vector. ReadOnlyView
                // clears the write flag, so Python cannot change the counts the evaluations use.
                return ReadOnlyView(s.read.counts.data(), s.read.counts.size(), self);
            },
            "The channels, each narrowed to a 4-byte real; a read-only view.")
        .def_property_readonly(
            "offset_kev",
            [](const SpectrumObject& s) { return static_cast<double>(s.read.offset); })
        .def_property_readonly(
            "step_kev", [](const SpectrumObject& s) { return static_cast<double>(s.read.step); })
        .def_property_readonly(
            "file", [](const SpectrumObject& s) { return TextOrNone(s.hasFile, s.read.file); })
        .def_property_readonly(
            "name", [](const SpectrumObject& s) { return TextOrNone(s.hasName, s.read.name); })
        .def_property_readonly("units", [](const SpectrumObject& s) { return s.units; })
        .def("metadata", [](const SpectrumObject& s) { return ToPython(MetadataOf(s)); })
        .def("__len__", [](const SpectrumObject& s) { return s.read.counts.size(); });
}

}  // namespace

void BindSpectrum(py::module_& module) {
    BindSpectrumClass(module);
    module.def(
        "_read_emsa",
        [](const std::string& path) {
            // SpectrumFromFile releases the GIL for the read itself, and its failures arrive here
            // already as Python exceptions.
            return std::make_shared<SpectrumObject>(SpectrumFromFile(path));
        },
        py::arg("path"), "An EMSA/MAS file as `xrayutils niox` reads it.");
    module.def(
        "_spectrum_from_values",
        [](const Counts& counts, double offsetKev, double stepKev, std::optional<double> beamKv,
           std::optional<double> liveTime, std::optional<double> realTime,
           std::optional<double> probeCurrent, std::optional<double> xTilt,
           std::optional<double> yTilt, std::optional<std::string> acquired,
           std::optional<std::string> title, std::optional<std::string> file,
           std::optional<std::string> name) {
            // The keyword names carry the units that AcquisitionValues expects (seconds, nA,
            // degrees). Each None stays an empty optional, which means a header line the file
            // lacks.
            const AcquisitionValues values{beamKv, liveTime, realTime, probeCurrent,
                                           xTilt,  yTilt,    acquired, title};
            return FromValues(counts, offsetKev, stepKev, values, file, name);
        },
        py::arg("counts"), py::arg("offset_kev"), py::arg("step_kev"), py::kw_only(),
        py::arg("beam_kv") = py::none(), py::arg("live_time_s") = py::none(),
        py::arg("real_time_s") = py::none(), py::arg("probe_current_na") = py::none(),
        py::arg("x_tilt_deg") = py::none(), py::arg("y_tilt_deg") = py::none(),
        py::arg("acquired") = py::none(), py::arg("title") = py::none(),
        py::arg("file") = py::none(), py::arg("name") = py::none(),
        "Counts with a calibration in keV and the header values a file would carry.");
}

}  // namespace xraypy
