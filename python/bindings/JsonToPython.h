// JsonToPython: a record of the record library (nlohmann::ordered_json) as plain Python
// values, so that a record in Python equals `json.loads` of what the program writes: objects
// become dicts in the record's key order, arrays lists, integers ints, reals floats (the same
// doubles), null None. Needs the GIL; throws only what allocating Python objects throws.
#ifndef XRAY_PYTHON_JSONTOPYTHON_H
#define XRAY_PYTHON_JSONTOPYTHON_H

#include <pybind11/pybind11.h>

#include "record/NiOxRecord.h"

namespace xraypy {

pybind11::object ToPython(const xrayutils::Json& value);

}  // namespace xraypy

#endif  // XRAY_PYTHON_JSONTOPYTHON_H
