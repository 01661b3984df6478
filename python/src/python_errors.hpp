// How the compiled core's failures reach Python.
#pragma once

#include <Python.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace arven_python {

// A model file that could not be read; raised as arven.ModelFileError (an
// OSError).
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Sets the Python exception `type` with `message`, decoded as UTF-8 with
// control bytes and every byte that is not valid UTF-8 shown as \xHH: a
// message may quote a file's bytes or a file name, a strict decoding would
// leave the exception without any message, and a raw control byte would act
// on the terminal that shows it.  Call with the interpreter's lock held.
inline void raise(PyObject* type, const char* message)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string shown;
    for (const char* at = message; *at != '\0'; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown.push_back(HEX[c >> 4]);
            shown.push_back(HEX[c & 0xF]);
        } else {
            shown.push_back(*at);
        }
    }
    PyObject* text = PyUnicode_DecodeUTF8(shown.data(), static_cast<Py_ssize_t>(shown.size()), "backslashreplace");
    if (text == nullptr) return;  // the decoding's own error (memory) is set instead
    PyErr_SetObject(type, text);
    Py_DECREF(text);
}

}  // namespace arven_python
