#include "python/bindings/NumpyViews.h"

#include <memory>
#include <utility>

namespace py = pybind11;

namespace xraypy {

py::array_t<double> ReadOnlyView(const double* data, std::size_t count, py::handle owner) {
    py::array_t<double> view({count}, {sizeof(double)}, data, owner);
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

py::array_t<double> OwningArray(std::vector<double> values) {
    using Values = std::vector<double>;
    auto owned = std::make_unique<Values>(std::move(values));
    // The capsule frees the vector with the array; it owns it once it exists.
    py::capsule base(owned.get(),
                     [](void* p) { std::unique_ptr<Values>(static_cast<Values*>(p)); });
    const Values* held = owned.release();
    return py::array_t<double>({held->size()}, {sizeof(double)}, held->data(), base);
}

}  // namespace xraypy
