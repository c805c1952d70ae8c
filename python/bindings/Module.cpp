// The extension module _xrayutils: the core, the record library and the QC history for the
// package xrayutils.
#include <pybind11/pybind11.h>

#include "python/bindings/Bindings.h"
#include "python/bindings/Errors.h"

PYBIND11_MODULE(_xrayutils, module) {
    module.doc() =
        "The compiled part of xrayutils: NiOx evaluations, records, filters, contamination "
        "and the QC history, exactly as the xrayutils program computes them. Use the package "
        "xrayutils, which takes HyperSpy signals and numpy arrays.";
    module.attr("__version__") = XRAY_PROGRAM_VERSION;
    xraypy::RegisterErrorTranslations();
    xraypy::BindSpectrum(module);
    xraypy::BindEvaluation(module);
    xraypy::BindTools(module);
    xraypy::BindQc(module);
}
