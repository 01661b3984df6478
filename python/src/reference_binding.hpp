// Published reference curves in the compiled core: reading the curve files
// and dating against them, with the measurement moved to the curves' site.
#pragma once

#include <pybind11/pybind11.h>

namespace arven_python {

// Adds the class ReferenceCurves to the module `m`; a curve file that cannot
// be read or is refused throws FileError (python_errors.hpp), raised as the
// module's ModelFileError.
void bind_reference_curves(pybind11::module_& m);

}  // namespace arven_python
