// The console and the end of a run: the layer's state, console line control,
// the byte channels to the bound descriptors, the two stops, the failures and
// the end-of-run actions.
#include "textio/layer.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>

namespace textio {
namespace detail {

namespace {

ConsoleBinding default_binding()
{
    ConsoleBinding binding;
    binding.input_is_terminal = isatty(0) == 1;
    return binding;
}

struct Binding {
    ConsoleBinding value = default_binding();
};

Binding& bound()
{
    static Binding binding;
    return binding;
}

// Writes raw bytes on the bound error descriptor; a failure there has no
// further place to be reported.
void error_bytes(std::string_view bytes)
{
    (void)write_all(layer().binding.error_fd, bytes.data(), bytes.size());
}

void write_diagnostic(const RunEnd& end)
{
    std::string text = "\r\nrun-time error " + std::to_string(end.error_code) + ": " + end.operation + " (" +
                       end.file_name + ")\r\n- " + end.description + "\r\n";
    // Standard output first, so the two streams appear in their real order.
    if (!layer().console_out.failed) {
        try {
            flush_console();
        } catch (const RunEnd&) {
            // The console broke while a failure was already being reported;
            // the first failure is the one the run ends with.
        }
    }
    error_bytes(text);
}

// Stop texts leave the line-open flag as it was.
void stop_text(std::string_view text)
{
    Layer& L = layer();
    if (L.line_open) console_bytes("\r\n");
    console_bytes(text);
    console_bytes("\r\n");
}

// The end of a run that ran out of memory; its diagnostic is written by
// write_memory_diagnostic.
RunEnd memory_failure()
{
    RunEnd end;
    end.exit_status = 1;
    end.failure = true;
    end.error_code = ERR_MEMORY;
    return end;
}

void write_failure(const RunEnd& end)
{
    if (end.error_code != ERR_MEMORY) {
        try {
            write_diagnostic(end);
            return;
        } catch (const std::bad_alloc&) {
            // The diagnostic's own text found no memory.
        }
    }
    write_memory_diagnostic();
}

// Every open file written out and closed, then the console's open line ended
// and the console written out.  Returns the first failure met, if any.
bool end_of_run_actions(RunEnd& first_failure)
{
    Layer& L = layer();
    bool failed = false;
    while (!L.files.empty()) {
        const int unit = L.files.front()->unit;
        try {
            UNITCLOS(unit);
        } catch (const RunEnd& end) {
            // UNITCLOS has released the unit even so.
            if (!failed) first_failure = end;
            failed = true;
        } catch (const std::bad_alloc&) {
            // Only a failure's description can need memory here; the unit
            // has been released, its replacement written out or removed.
            if (!failed) first_failure = memory_failure();
            failed = true;
        }
    }
    try {
        if (L.line_open) console_bytes("\r\n");
        flush_console();
    } catch (const RunEnd& end) {
        if (!failed) first_failure = end;
        failed = true;
    } catch (const std::bad_alloc&) {
        if (!failed) first_failure = memory_failure();
        failed = true;
    }
    return failed;
}

}  // namespace

// The diagnostic of a memory failure, against the operation under way, built
// in fixed storage: no allocation may be needed to report running out.
void write_memory_diagnostic()
{
    Layer& L = layer();
    static char text[512];
    std::size_t length = 0;
    auto append = [&length](const char* part) {
        for (; *part != '\0' && length < sizeof text; ++part) text[length++] = *part;
    };
    const char* file_name = L.opening;
    if (is_console_unit(L.operation_unit)) {
        file_name = CONSOLE_NAME;
    } else if (const FileUnit* file = find_file(L.operation_unit)) {
        file_name = file->name.c_str();
    }
    char code[8] = {};
    for (int value = ERR_MEMORY, at = 2; at >= 0; --at, value /= 10) code[at] = static_cast<char>('0' + value % 10);
    append("\r\nrun-time error ");
    append(code);
    append(": ");
    append(L.operation);
    append(" (");
    append(file_name);
    append(")\r\n- not enough memory to go on\r\n");
    if (!L.console_out.failed) {
        // What the console holds so far goes first, as for any failure; the
        // buffer needs no new memory to be written out.
        if (write_all(L.console_out.fd, L.console_out.buffer.data(), L.console_out.buffer.size()) != 0) {
            L.console_out.failed = true;
        }
        L.console_out.buffer.clear();
    }
    error_bytes(std::string_view(text, length));
}

Layer& layer()
{
    static Layer state;
    return state;
}

bool is_console_unit(int unit)
{
    return unit == CONSOLE || unit == 0 || unit == 6;
}

void fail(int code, std::string operation, std::string file_name, std::string description)
{
    RunEnd end;
    end.exit_status = 1;
    end.failure = true;
    end.error_code = code;
    end.operation = std::move(operation);
    end.file_name = std::move(file_name);
    end.description = std::move(description);
    throw end;
}

void flush_console()
{
    OutputChannel& out = layer().console_out;
    if (out.failed) {
        out.buffer.clear();
        return;
    }
    const int err = write_all(out.fd, out.buffer.data(), out.buffer.size());
    out.buffer.clear();
    if (err != 0) {
        out.failed = true;
        fail(ERR_WRITE, "WRITE", CONSOLE_NAME, std::string("cannot write to standard output: ") + std::strerror(err));
    }
}

void console_bytes(std::string_view bytes)
{
    OutputChannel& out = layer().console_out;
    if (out.failed) return;
    out.buffer.append(bytes);
    if (out.buffer.size() >= IO_BUFFER_BYTES) flush_console();
}

void emit_record(int unit, std::string_view record)
{
    if (!is_console_unit(unit)) {
        FileUnit* file = find_file(unit);
        if (file == nullptr) {
            throw std::logic_error("record layer: write to unit " + std::to_string(unit) + ", which is not connected");
        }
        if (!file->written) {
            file->written = true;
            // Writing starts where reading stopped: the replacement begins
            // with the bytes an earlier read on the unit consumed.
            const std::int64_t at = file->in.buffer_offset + static_cast<std::int64_t>(file->in.pos);
            start_replacement(*file, at);
        }
        if (file->out.failed) return;
        file->out.buffer.append(record);
        file->out.buffer.append("\r\n");
        if (file->out.buffer.size() >= IO_BUFFER_BYTES) flush_file(*file);
        return;
    }
    Layer& L = layer();
    // An empty record shows as a record of one blank: a new line, nothing on it.
    const char control = record.empty() ? ' ' : record.front();
    switch (control) {
        case '0':
            console_bytes(L.line_open ? "\r\n\r\n" : "\r\n");
            break;
        case '1':
            console_bytes("\r\n\f\r \r");
            break;
        case '+':
            console_bytes("\r");
            break;
        default:
            if (L.line_open) console_bytes("\r\n");
            break;
    }
    if (!record.empty()) console_bytes(record.substr(1));
    L.line_open = true;
}

}  // namespace detail

void STOPRUN(int exit_status)
{
    detail::stop_text("Stop - Program terminated.");
    RunEnd end;
    end.exit_status = exit_status;
    throw end;
}

void STOPCODE(std::string_view digits, int code)
{
    detail::stop_text("Return code " + std::string(digits));
    RunEnd end;
    end.exit_status = code;
    throw end;
}

void bind_console(const ConsoleBinding& binding)
{
    detail::bound().value = binding;
}

namespace {

// A console descriptor that is closed at the start of a run is held by
// /dev/null opened in the opposite direction: every console read or write then
// fails as on a closed stream, and no file the run opens can take its number
// (the report would otherwise receive the console's bytes).
void hold_closed_console_descriptors(const ConsoleBinding& binding)
{
    const struct {
        int fd;
        int flags;
    } descriptors[] = {{binding.input_fd, O_WRONLY}, {binding.output_fd, O_RDONLY}, {binding.error_fd, O_RDONLY}};
    for (const auto& d : descriptors) {
        if (d.fd < 0 || ::fcntl(d.fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int holder = ::open("/dev/null", d.flags | O_CLOEXEC);
        if (holder < 0) continue;
        if (holder != d.fd) {
            ::dup2(holder, d.fd);
            ::close(holder);
        }
    }
}

std::terminate_handler previous_terminate = nullptr;

// A throw that finds no memory even for its exception object ends in
// std::terminate with no exception active: reported as the memory failure it
// is, with exit status 1 and the named files as they were, instead of an
// abort.  Any other call keeps its usual handling.
void on_terminate()
{
    if (std::current_exception() == nullptr) {
        detail::write_memory_diagnostic();
        detail::remove_all_replacements();
        ::_exit(1);
    }
    if (previous_terminate != nullptr) previous_terminate();
    std::abort();
}

}  // namespace

int run_program(const std::function<void()>& body)
{
    using namespace detail;
    // A closed standard output must give a diagnostic and exit status 1, not
    // a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file grown beyond the process's file-size limit is a failed
    // write (EFBIG) with its diagnostic, not a death by SIGXFSZ and a core.
    std::signal(SIGXFSZ, SIG_IGN);
    remove_replacements_on_interrupt();
    if (std::get_terminate() != on_terminate) previous_terminate = std::set_terminate(on_terminate);
    hold_closed_console_descriptors(bound().value);
    Layer& L = layer();
    // Units left by a run that ended by an exception other than its end.
    for (auto& file : L.files) {
        if (file->in.fd >= 0) ::close(file->in.fd);
        if (file->replacement >= 0) {
            ::close(file->out.fd);
            discard_replacement(file->replacement);
        }
    }
    L = Layer{};
    L.binding = bound().value;
    L.console_out.fd = L.binding.output_fd;
    L.console_in.fd = L.binding.input_fd;

    RunEnd outcome;
    try {
        body();
    } catch (const RunEnd& end) {
        outcome = end;
    } catch (const std::bad_alloc&) {
        outcome = memory_failure();
    }
    if (outcome.failure) write_failure(outcome);
    RunEnd late;
    if (end_of_run_actions(late) && !outcome.failure) {
        // A failure while writing out at the end turns a clean stop into a
        // failed run; a stop with a return code keeps its code.
        write_failure(late);
        if (outcome.exit_status == 0) outcome.exit_status = 1;
    }
    return outcome.exit_status;
}

int write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace textio
