// The global models' part of the compiled core.
#pragma once

#include <pybind11/pybind11.h>

namespace arven_python {

// Adds the class GlobalModel to the module `m`; load failures throw
// FileError (python_errors.hpp), raised as the module's ModelFileError.
void bind_global_model(pybind11::module_& m);

}  // namespace arven_python
