#include "cli/file_output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fieldwork/error.hpp"
#include "textio/textio.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/curve_files.hpp"
#include "formats/dating_text.hpp"
#include "formats/map_csv.hpp"
#include "request/epoch_range.hpp"
#include "request/measurement.hpp"
#include "request/region.hpp"

namespace arven {
namespace {

[[noreturn]] void cannot_write(const std::string& path, int err)
{
    throw Error("cannot write '" + path + "': " + std::strerror(err));
}

// A new file beside `path`: "<dir>/.<name>.<pid>-<n>.new", created exclusively.
int create_beside(const std::string& path, std::string& created)
{
    static unsigned counter = 0;
    const std::filesystem::path target(path);
    std::string base = target.filename().string();
    if (base.size() > 200) base.resize(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".new";
        created = (target.parent_path() / name).string();
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The path with links, "." and ".." resolved as far as it exists.
std::filesystem::path resolved(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? std::filesystem::absolute(path).lexically_normal() : p;
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    return resolved(a) == resolved(b);
}

}  // namespace

void replace_file(const std::string& path, const std::string& text)
{
    if (path.empty()) throw Error("an output file name is empty");
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) cannot_write(path, EISDIR);
    const bool regular = exists && S_ISREG(existing.st_mode);
    std::string created;
    const int fd = create_beside(path, created);
    if (fd < 0) cannot_write(path, errno);
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(created.c_str());
        cannot_write(path, err);
    };
    if (regular) (void)::fchmod(fd, existing.st_mode & 07777);
    if (const int err = textio::write_all(fd, text.data(), text.size()); err != 0) abandon(err);
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        ::unlink(created.c_str());
        cannot_write(path, err);
    }
    if (::rename(created.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(created.c_str());
        cannot_write(path, err);
    }
}

void write_standard_output(const std::string& text)
{
    if (const int err = textio::write_all(1, text.data(), text.size()); err != 0) {
        throw Error(std::string("cannot write to standard output: ") + std::strerror(err));
    }
}

int deliver_standard_output(const std::string& text, int status, std::ostream& err)
{
    try {
        write_standard_output(text);
    } catch (const Error& e) {
        err << "arven: error: " << e.what() << "\n";
        return 1;
    }
    return status;
}

void prepare_for_checked_writes()
{
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    const struct {
        int fd;
        int flags;
    } streams[] = {{0, O_WRONLY}, {1, O_RDONLY}, {2, O_RDONLY}};
    for (const auto& s : streams) {
        if (::fcntl(s.fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int holder = ::open("/dev/null", s.flags);
        if (holder >= 0 && holder != s.fd) {
            ::dup2(holder, s.fd);
            ::close(holder);
        }
    }
}

void refuse_outputs_naming_inputs(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath& out = outputs[i];
        for (const NamedPath& in : inputs) {
            if (!in.path.empty() && same_file(out.path, in.path)) {
                throw Error(out.role + " '" + out.path + "' names " + in.role + " '" + in.path +
                            "'; writing it would destroy an input; choose another file");
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (same_file(out.path, outputs[j].path)) {
                throw Error(out.role + " '" + out.path + "' names the same file as " + outputs[j].role + " '" +
                            outputs[j].path + "'; give each output its own file");
            }
        }
    }
}

}  // namespace arven
