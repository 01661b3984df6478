// Free-form (list-directed) reads of doubles from the console or a file, by
// the free-form reading rules; a failed read ends the run with its diagnostic.
#include "textio/layer.hpp"

#include <stdexcept>

namespace textio {
namespace {

int error_code(freeform::Fault fault)
{
    switch (fault) {
        case freeform::Fault::BadValue:
            return ERR_INPUT;
        case freeform::Fault::EndOfInput:
            return ERR_END_OF_FILE;
        case freeform::Fault::LongLine:
            return ERR_CONSOLE_LINE;
        case freeform::Fault::SourceError:
            return ERR_READ_IO;
    }
    return ERR_INPUT;
}

void read_or_fail(detail::InputChannel& in, const freeform::Origin& origin, std::span<double> variables)
{
    try {
        freeform::read_values(in, origin, variables);
    } catch (const freeform::ReadError& error) {
        detail::fail(error_code(error.fault()), "READ", origin.name, error.what());
    }
}

}  // namespace

void LSTREAD(int unit, std::span<double> variables)
{
    using namespace detail;
    Layer& L = layer();
    begin_operation("READ", unit);
    if (unit == CONSOLE) {
        // The answer is typed on the line below the prompt, and the prompt must
        // be visible before the program waits.
        if (L.line_open) console_bytes("\r\n");
        flush_console();
        read_or_fail(L.console_in, {CONSOLE_NAME, true, L.binding.input_is_terminal}, variables);
        L.line_open = false;
        return;
    }
    FileUnit* file = find_file(unit);
    if (file == nullptr) {
        throw std::logic_error("record layer: read from unit " + std::to_string(unit) + ", which is not connected");
    }
    if (!file->reading) open_for_reading(*file);
    read_or_fail(file->in, {file->name, false, false}, variables);
}

}  // namespace textio
