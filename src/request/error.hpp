// The one kind of failure the field-work routines report: the model library's
// error, a message for a person, one line, saying what was expected and what
// was found.
#pragma once

#include "model/model.hpp"

namespace arven {

using Error = model::Error;

}  // namespace arven
