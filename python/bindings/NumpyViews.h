// NumpyViews: numpy arrays of C++ doubles without copying them. A view borrows memory that a
// Python object owns (the array keeps that object alive as its base) and cannot be written
// through, so the owner's values stay what was evaluated; an owning array takes a vector over
// and frees it with the array. Both need the GIL.
#ifndef XRAY_PYTHON_NUMPYVIEWS_H
#define XRAY_PYTHON_NUMPYVIEWS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <vector>

namespace xraypy {

// `count` doubles at `data`, which `owner` keeps valid while it lives.
pybind11::array_t<double> ReadOnlyView(const double* data, std::size_t count,
                                       pybind11::handle owner);

pybind11::array_t<double> OwningArray(std::vector<double> values);

}  // namespace xraypy

#endif  // XRAY_PYTHON_NUMPYVIEWS_H
