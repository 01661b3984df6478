// Ctrl-C during the long loops of the compiled core.  The loops run without
// the interpreter's lock, where Python cannot run its signal handlers; every
// POLL_SPACING points they take the lock for a moment and run them, so that
// KeyboardInterrupt (or whatever a handler raises) ends the call promptly.
#pragma once

#include <pybind11/pybind11.h>

namespace arven_python {

// Runs the interpreter's pending signal handlers with its lock taken for the
// moment.  Throws pybind11::error_already_set holding the exception a handler
// raised.  Call only from a thread that released the lock.
inline void poll_signals()
{
    pybind11::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
}

}  // namespace arven_python
