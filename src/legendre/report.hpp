// The message handler's report of a failure of the computation.  Internal to
// the routines that report through the handler.
#pragma once

#include "legendre/status.hpp"

namespace legendre::detail {

// Reports `status` (not Status::ok) through XERROR at level 1 with the
// package's message and error number for it: the entry's error 1 for an
// invalid request and error 2 for the colatitude, the exponent overflow as
// error 1, the set-up's improper parameters as errors 1 to 6.  With the
// handler's fixed settings the report ends the run.
void report(Status status);

}  // namespace legendre::detail
