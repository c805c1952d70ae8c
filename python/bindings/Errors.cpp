/*
 * Carries C++ failures to Python. Raise sets the Python error indicator and throws
 * error_already_set, which pybind11 passes on as it stands. RequireReadableFile maps the state of
 * a path to FileNotFoundError, IsADirectoryError or PermissionError. RegisterErrorTranslations
 * installs one translator for the QC history's two error types.
 */
#include "python/bindings/Errors.h"

#include <filesystem>
#include <fstream>

#include "qc/QcHistory.h"
#include "qc/Sqlite.h"

namespace py = pybind11;

namespace xraypy {

void Raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

void RequireReadableFile(const std::string& path, const std::string& message) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code keeps status from throwing; if status fails, the open attempt below decides.
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        Raise(PyExc_FileNotFoundError, message);
    if (status.type() == fs::file_type::directory)
        Raise(PyExc_IsADirectoryError, message);
    if (!std::ifstream(path, std::ios::binary))
        Raise(PyExc_PermissionError, message);
}

void RegisterErrorTranslations() {
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            // Any exception of another type leaves this translator and goes on to pybind11's other
            // translators.
            if (thrown)
                std::rethrow_exception(thrown);
        } catch (const xrayutils::QcError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const xrayutils::SqliteError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });
}

}  // namespace xraypy
