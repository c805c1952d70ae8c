/*
 * Converts a record value to Python by recursion. ToPython dispatches on the value's type, and the
 * object and array helpers call back into it for each member, so nesting in Python follows the
 * record's. Integers keep their signed or unsigned kind, so a large unsigned count becomes an
 * exact Python int.
 */
#include "python/bindings/JsonToPython.h"

#include <string>

namespace py = pybind11;

namespace xraypy {

namespace {

py::dict DictOf(const xrayutils::Json& object) {
    py::dict dict;
    // items() walks the keys in the record's stored order, and a Python dict keeps insertion
    // order, so the dict's keys come out in that same order.
    for (const auto& [key, value] : object.items())
        dict[py::str(key)] = ToPython(value);
    return dict;
}

py::list ListOf(const xrayutils::Json& array) {
    py::list list;
    for (const xrayutils::Json& value : array)
        list.append(ToPython(value));
    return list;
}

}  // namespace

py::object ToPython(const xrayutils::Json& value) {
    using Type = xrayutils::Json::value_t;
    switch (value.type()) {
        case Type::object:
            return DictOf(value);
        case Type::array:
            return ListOf(value);
        case Type::string:
            return py::str(value.get_ref<const std::string&>());
        case Type::boolean:
            return py::bool_(value.get<bool>());
        case Type::number_integer:
            return py::int_(value.get<int64_t>());
        case Type::number_unsigned:
            return py::int_(value.get<uint64_t>());
        case Type::number_float:
            return py::float_(value.get<double>());
        default:  // null, and the binary and discarded values a record never holds
            return py::none();
    }
}

}  // namespace xraypy
