// _QcHistory: a detector-QC history opened for reading, as `xrayutils qc list` reads it.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "python/bindings/Bindings.h"
#include "python/bindings/Errors.h"
#include "python/bindings/JsonToPython.h"
#include "qc/QcHistory.h"
#include "qc/SqliteQcStore.h"

namespace py = pybind11;

namespace xraypy {

namespace {

using xrayutils::QcStore;
using xrayutils::SqliteQcStore;

// The store, open until close(). The store is not shared between threads: every call holds
// the GIL.
class QcHistoryObject {
  public:
    // The path is checked before the store is opened, with the message to give when there is no
    // database there. The store is opened for reading only.
    explicit QcHistoryObject(const std::string& path) {
        RequireReadableFile(path, "There is no QC database at " + path + ".");
        fStore = std::make_unique<SqliteQcStore>(path, QcStore::Access::kRead);
    }

    // Only the names cross into Python; the other fields of each detector stay in C++.
    std::vector<std::string> Detectors() {
        std::vector<std::string> names;
        for (const xrayutils::QcDetector& d : Store().Detectors())
            names.push_back(d.name);
        return names;
    }

    py::list Entries(const std::string& detector) {
        py::list entries;
        // Each entry goes through the same JSON form that `qc list --json` prints and then becomes
        // plain Python values, so the list matches that output entry for entry.
        for (const xrayutils::QcEntry& entry : xrayutils::LoadEntries(Store(), detector))
            entries.append(ToPython(xrayutils::EntryJson(entry)));
        return entries;
    }

    // Resetting an empty pointer does nothing, so a second close is allowed. Any later call to
    // detectors or entries raises ValueError through Store().
    void Close() { fStore.reset(); }

  private:
    // Every access goes through here, so a call after close() raises a Python ValueError instead
    // of dereferencing a null pointer.
    SqliteQcStore& Store() {
        if (!fStore)
            throw py::value_error("The QC history is closed.");
        return *fStore;
    }

    // Null once close() has run.
    std::unique_ptr<SqliteQcStore> fStore;
};

}  // namespace

void BindQc(py::module_& module) {
    py::class_<QcHistoryObject>(module, "_QcHistory", "A QC history opened for reading.")
        .def(py::init<const std::string&>(), py::arg("path"))
        .def("detectors", &QcHistoryObject::Detectors, "The detectors' names.")
        .def("entries", &QcHistoryObject::Entries, py::arg("detector"),
             "The detector's entries as `qc list --json` gives them.")
        .def("close", &QcHistoryObject::Close, "Closes the database.");
}

}  // namespace xraypy
