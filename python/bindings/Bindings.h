// Bindings: the parts of the extension module _xrayutils, each adding its classes and
// functions to the module. The package xrayutils (python/xrayutils) is what users import: it
// takes HyperSpy signals and numpy arrays, checks arguments and documents the public names;
// the module's names start with "_" where the package wraps them.
//
// Evaluations, filters and contamination run with the GIL released, so Python threads can
// evaluate spectra side by side; everything that touches Python objects holds it.
#ifndef XRAY_PYTHON_BINDINGS_H
#define XRAY_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

namespace xraypy {

// _Spectrum, _read_emsa, _spectrum_from_values.
void BindSpectrum(pybind11::module_& module);

// _NiOxEvaluation, _evaluate, record_blocks, record_figures, evaluation_names.
void BindEvaluation(pybind11::module_& module);

// _contamination, _filter, filter_names.
void BindTools(pybind11::module_& module);

// _QcHistory.
void BindQc(pybind11::module_& module);

}  // namespace xraypy

#endif  // XRAY_PYTHON_BINDINGS_H
