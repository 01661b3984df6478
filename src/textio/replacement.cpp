// Replacement files: a unit's output goes to a new file beside the named one,
// renamed over the name when the unit is closed, so that a reader of the name
// sees either the old file or the whole new one.  The registry of unfinished
// replacements lives in fixed storage that a signal handler can walk.
#include "textio/layer.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace textio::detail {

namespace {

// Longest path a replacement may have: the directory part of the name, a dot,
// at most BASE_CHARS of the name's last component and the unique suffix.
constexpr std::size_t PATH_CHARS = 4096 + 64;
constexpr std::size_t BASE_CHARS = 200;

// One slot per replacement.  `state` is 0 when free, 1 while the path is
// being written and 2 once the path is complete; the handler removes only
// complete paths, and a path is complete before its file is created.
struct Slot {
    std::atomic<int> state{0};
    char path[PATH_CHARS];
};

Slot slots[MAX_REPLACEMENTS];
std::atomic<unsigned> counter{0};

// The slot's path for `name`: "<dir>/.<base>.<pid>-<n>.new".
bool fill_path(char* out, const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.size() > BASE_CHARS) base.resize(BASE_CHARS);
    const int n = std::snprintf(out, PATH_CHARS, "%s.%s.%ld-%u.new", directory.c_str(), base.c_str(),
                                static_cast<long>(::getpid()), counter.fetch_add(1));
    return n > 0 && static_cast<std::size_t>(n) < PATH_CHARS;
}

void release(int slot)
{
    slots[slot].state.store(0);
}

extern "C" void on_interrupt(int signal_number)
{
    // Only async-signal-safe calls: unlink, sigaction, raise.
    remove_all_replacements();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal_number, &dfl, nullptr);
    // The signal is blocked while its handler runs; it ends the process, with
    // its usual status, as soon as the handler returns.
    ::raise(signal_number);
}

}  // namespace

void remove_all_replacements()
{
    for (Slot& slot : slots) {
        if (slot.state.load() == 2) ::unlink(slot.path);
    }
}

NewReplacement create_replacement(const std::string& name, unsigned mode)
{
    NewReplacement result;
    int slot = -1;
    for (int i = 0; i < MAX_REPLACEMENTS && slot < 0; ++i) {
        int expected = 0;
        if (slots[i].state.compare_exchange_strong(expected, 1)) slot = i;
    }
    if (slot < 0) {
        result.error = EMFILE;
        return result;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!fill_path(slots[slot].path, name)) {
            release(slot);
            result.error = ENAMETOOLONG;
            return result;
        }
        // Registered before it exists, so an interrupt between the creation
        // and the return cannot leave it behind.
        slots[slot].state.store(2);
        const int fd = ::open(slots[slot].path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            result.fd = fd;
            result.slot = slot;
            return result;
        }
        const int err = errno;
        slots[slot].state.store(1);
        if (err != EEXIST) {
            release(slot);
            result.error = err;
            return result;
        }
    }
    release(slot);
    result.error = EEXIST;
    return result;
}

const char* replacement_path(int slot)
{
    return slots[slot].path;
}

int install_replacement(int slot, const std::string& name, bool keep_existing)
{
    int err = 0;
    if (keep_existing) {
        // A hard link creates the name only where nothing holds it yet.
        // A file system without hard links takes the rename instead.
        if (::link(slots[slot].path, name.c_str()) == 0 || errno == EEXIST) {
            ::unlink(slots[slot].path);
        } else if (::rename(slots[slot].path, name.c_str()) != 0) {
            err = errno;
            ::unlink(slots[slot].path);
        }
    } else if (::rename(slots[slot].path, name.c_str()) != 0) {
        err = errno;
        ::unlink(slots[slot].path);
    }
    release(slot);
    return err;
}

void discard_replacement(int slot)
{
    ::unlink(slots[slot].path);
    release(slot);
}

void remove_replacements_on_interrupt()
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal_number, nullptr, &current) != 0) continue;
        // A signal the caller ignores (nohup) stays ignored; one it handles
        // itself (a test harness) keeps its handler.
        if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
        struct sigaction handler {};
        handler.sa_handler = on_interrupt;
        sigemptyset(&handler.sa_mask);
        // While one interrupt cleans up, the others wait.
        sigaddset(&handler.sa_mask, SIGINT);
        sigaddset(&handler.sa_mask, SIGTERM);
        sigaddset(&handler.sa_mask, SIGHUP);
        ::sigaction(signal_number, &handler, nullptr);
    }
}

}  // namespace textio::detail
