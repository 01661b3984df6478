// File units: connecting a unit to a file in the open-or-create mode, reading
// the named file, writing its replacement, releasing the unit.
#include "textio/layer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace textio {
namespace detail {

namespace {

[[noreturn]] void open_failure(const std::string& name, int err)
{
    fail(ERR_OPEN, "OPEN", name, "cannot open or create file '" + name + "': " + std::strerror(err));
}

// Opens a name for reading without waiting: a pipe with no writer opens at
// once and then reads as an empty stream.  The descriptor is made blocking
// again, so a pipe's writer is waited for as long as it is connected.
int open_without_waiting(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool is_device(mode_t mode)
{
    return S_ISCHR(mode) || S_ISBLK(mode);
}

[[noreturn]] void device_failure(const std::string& name)
{
    fail(ERR_OPEN, "OPEN", name, "cannot open file '" + name + "' for reading: it is a device, not a file");
}

// Copies the named file's first `count` bytes into the replacement.
int copy_prefix(int from, int to, std::int64_t count)
{
    char chunk[16384];
    std::int64_t done = 0;
    while (done < count) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, sizeof chunk));
        const ssize_t n = ::pread(from, chunk, want, done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (const int err = write_all(to, chunk, static_cast<std::size_t>(n)); err != 0) return err;
        done += n;
    }
    return 0;
}

}  // namespace

FileUnit* find_file(int unit)
{
    for (auto& file : layer().files) {
        if (file->unit == unit) return file.get();
    }
    return nullptr;
}

void flush_file(FileUnit& file)
{
    if (file.out.failed || file.out.fd < 0) {
        file.out.buffer.clear();
        return;
    }
    const int err = write_all(file.out.fd, file.out.buffer.data(), file.out.buffer.size());
    file.out.buffer.clear();
    if (err != 0) {
        file.out.failed = true;
        fail(ERR_WRITE, "WRITE", file.name, "cannot write to file '" + file.name + "': " + std::strerror(err));
    }
}

void open_for_reading(FileUnit& file)
{
    struct stat info {};
    if (::stat(file.name.c_str(), &info) != 0) open_failure(file.name, errno);
    // A device may never end (/dev/zero) or wait for a person (a terminal).
    if (is_device(info.st_mode)) device_failure(file.name);
    const int fd = open_without_waiting(file.name);
    if (fd < 0) open_failure(file.name, errno);
    if (::fstat(fd, &info) != 0 || is_device(info.st_mode) || S_ISDIR(info.st_mode)) {
        const int err = errno;
        ::close(fd);
        if (S_ISDIR(info.st_mode)) open_failure(file.name, EISDIR);
        if (is_device(info.st_mode)) device_failure(file.name);
        open_failure(file.name, err);
    }
    file.in.fd = fd;
    file.reading = true;
}

void start_replacement(FileUnit& file, std::int64_t write_position)
{
    if (file.replacement >= 0) return;  // a missing file's replacement exists since the open
    struct stat info {};
    const bool regular = ::stat(file.name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (regular && ::faccessat(AT_FDCWD, file.name.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EROFS || errno == EPERM)) {
        file.out.failed = true;
        fail(ERR_WRITE, "WRITE", file.name,
             "cannot write to file '" + file.name + "': it is open for reading only (no write permission)");
    }
    const NewReplacement created = create_replacement(file.name, 0666);
    if (created.fd < 0) {
        file.out.failed = true;
        open_failure(file.name, created.error);
    }
    file.replacement = created.slot;
    file.out.fd = created.fd;
    // The replacement keeps the permissions of the file it replaces.
    if (regular) (void)::fchmod(created.fd, info.st_mode & 07777);
    if (write_position > 0 && file.in.fd >= 0 && regular) {
        if (const int err = copy_prefix(file.in.fd, created.fd, write_position); err != 0) {
            file.out.failed = true;
            fail(ERR_WRITE, "WRITE", file.name, "cannot write to file '" + file.name + "': " + std::strerror(err));
        }
    }
}

}  // namespace detail

void UNITOPEN(int unit, std::string_view file_name)
{
    using namespace detail;
    if (is_console_unit(unit)) {
        throw std::logic_error("record layer: UNITOPEN on console unit " + std::to_string(unit));
    }
    {
        Layer& L = layer();
        const std::size_t kept = std::min(file_name.size(), sizeof L.opening - 1);
        std::memcpy(L.opening, file_name.data(), kept);
        L.opening[kept] = '\0';
        begin_operation("OPEN", unit);
    }
    std::string name(file_name);
    if (FileUnit* open = find_file(unit)) {
        if (open->name == name) return;
        UNITCLOS(unit);
        begin_operation("OPEN", unit);
    }
    if (name.find('\0') != std::string::npos) {
        fail(ERR_OPEN, "OPEN", freeform::shown_token(name), "cannot open or create file: its name holds a NUL byte");
    }
    auto file = std::make_unique<FileUnit>();
    file->unit = unit;
    file->name = std::move(name);
    struct stat info {};
    if (::stat(file->name.c_str(), &info) != 0) {
        if (errno != ENOENT) open_failure(file->name, errno);
        // A missing file (or a link to nothing) reads as empty; it is created
        // at the close by installing its replacement, made here so that a
        // name that cannot be created fails now.
        const NewReplacement created = create_replacement(file->name, 0666);
        if (created.fd < 0) open_failure(file->name, created.error);
        file->missing = true;
        file->reading = true;
        file->in.at_end = true;
        file->replacement = created.slot;
        file->out.fd = created.fd;
    } else if (S_ISDIR(info.st_mode)) {
        open_failure(file->name, EISDIR);
    } else if (S_ISREG(info.st_mode)) {
        // An existing file is only ever opened for reading.
        const int fd = open_without_waiting(file->name);
        if (fd < 0) open_failure(file->name, errno);
        file->in.fd = fd;
        file->reading = true;
    }
    // A pipe, a socket or a device is opened by its first read, if any: a
    // unit that only writes replaces it without touching it.
    layer().files.push_back(std::move(file));
}

void UNITCLOS(int unit)
{
    using namespace detail;
    begin_operation("CLOSE", unit);
    auto& files = layer().files;
    auto it = std::find_if(files.begin(), files.end(), [unit](const auto& f) { return f->unit == unit; });
    if (it == files.end()) return;
    // The unit is released whatever happens: a failure here ends the run and
    // the end-of-run actions must not meet the unit again.
    std::unique_ptr<FileUnit> file = std::move(*it);
    files.erase(it);
    if (file->in.fd >= 0) ::close(file->in.fd);
    if (file->replacement < 0) return;
    auto abandon = [&file] {
        ::close(file->out.fd);
        discard_replacement(file->replacement);
    };
    try {
        flush_file(*file);
    } catch (const RunEnd&) {
        abandon();
        throw;
    }
    // After a failed write the named file stays as it was.
    if (file->out.failed) {
        abandon();
        return;
    }
    if (::close(file->out.fd) != 0 && errno != EINTR) {
        const int err = errno;
        discard_replacement(file->replacement);
        fail(ERR_CLOSE, "CLOSE", file->name, "cannot close file '" + file->name + "': " + std::strerror(err));
    }
    // A missing file that was only read is created empty, unless another
    // process has created it meanwhile.
    const bool only_create = file->missing && !file->written;
    if (const int err = install_replacement(file->replacement, file->name, only_create); err != 0) {
        fail(ERR_CLOSE, "CLOSE", file->name, "cannot replace file '" + file->name + "': " + std::strerror(err));
    }
}

}  // namespace textio
