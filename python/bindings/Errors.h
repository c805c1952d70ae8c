// Errors: how the extension's failures reach Python. Bad input is a ValueError with the
// program's message (py::value_error, and std::invalid_argument, which pybind11 turns into
// one); a file that cannot be found or opened is an OSError of the fitting kind; a QC
// history that cannot be used (not a QC database, an unknown detector) a ValueError, and a
// failure of SQLite itself an OSError. Every function here needs the GIL.
#ifndef XRAY_PYTHON_ERRORS_H
#define XRAY_PYTHON_ERRORS_H

#include <pybind11/pybind11.h>

#include <string>

namespace xraypy {

// Raises FileNotFoundError when nothing is at `path`, IsADirectoryError for a folder and
// PermissionError when it cannot be opened for reading; returns when it can. `message` is
// the text of the error.
void RequireReadableFile(const std::string& path, const std::string& message);

// Raises the Python exception `type` (PyExc_OSError, ...) with `message` as its text.
[[noreturn]] void Raise(PyObject* type, const std::string& message);

// Translates the QC history's QcError and SqliteError for every function of the module.
void RegisterErrorTranslations();

}  // namespace xraypy

#endif  // XRAY_PYTHON_ERRORS_H
