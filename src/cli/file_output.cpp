/*
 * Implements the write-then-rename output files, the buffering standard output, the process setup
 * for checked writes and the check that outputs name no input. start() creates a new file beside
 * the target name through textio's replacement registry, append() writes to it, and commit() first
 * closes every file, then installs each over its name in the order started. Anything not installed
 * is removed by the destructor. StandardOutput holds bytes in memory until they would pass
 * SPILL_BYTES, then writes them to descriptor 1 and keeps the first errno for deliver() to report.
 */
#include "cli/file_output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "request/error.hpp"
#include "textio/layer.hpp"
#include "textio/textio.hpp"

namespace arven {
namespace {

// `err` is an errno value passed in by the caller, not read from the global errno here, so it
// names the reason of the call that failed.
[[noreturn]] void cannot_write(const std::string& path, int err)
{
    throw Error("cannot write '" + path + "': " + std::strerror(err));
}

// What a file type is called in a message.
const char* kind_of(mode_t mode)
{
    // Reached only for an existing name that is neither a regular file nor a directory; stat
    // follows links, so a link is judged by its target.
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a file";
}

// The path with links, "." and ".." resolved as far as it exists.
std::filesystem::path resolved(const std::string& path)
{
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and keeps the rest as written; if
    // either step fails, the lexically normalised absolute path is used instead.
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? std::filesystem::absolute(path).lexically_normal() : p;
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    // When both names exist, device and inode decide, so hard links and differently spelt paths
    // match; an output not yet created falls back to comparing resolved paths.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    return resolved(a) == resolved(b);
}

}  // namespace

OutputFiles::~OutputFiles()
{
    // Only files that were never committed are left here, since commit() empties files_: each has
    // its descriptor closed and its new file removed, and the named file is not touched.
    for (const Pending& file : files_) {
        if (file.fd >= 0) ::close(file.fd);
        textio::detail::discard_replacement(file.slot);
    }
}

std::size_t OutputFiles::start(const std::string& path)
{
    if (path.empty()) throw Error("an output file name is empty");
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    // A directory is refused with the EISDIR message; other non-regular types get the longer
    // message below.
    if (exists && S_ISDIR(existing.st_mode)) cannot_write(path, EISDIR);
    // A pipe, a socket or a device is written to by others or is part of the
    // system: renaming a file over it would take it away (as root, even
    // /dev/null), and writing into it is not replacing a file.
    if (exists && !S_ISREG(existing.st_mode)) {
        throw Error("cannot write '" + path + "': '" + path + "' is not a regular file but " +
                    kind_of(existing.st_mode) + "; write to a regular file or a new name (or - for standard output)");
    }
    const textio::detail::NewReplacement created = textio::detail::create_replacement(path, 0666);
    if (created.fd < 0) cannot_write(path, created.error);
    // The new file takes the permission bits of the file it will replace; a failed fchmod is
    // ignored and leaves the creation mode.
    if (exists) (void)::fchmod(created.fd, existing.st_mode & 07777);
    files_.push_back({path, created.fd, created.slot});
    // The number is the position in files_, valid for append() only until commit() empties the
    // list.
    return files_.size() - 1;
}

void OutputFiles::append(std::size_t file, std::string_view text)
{
    // at() throws std::out_of_range for a number that was never returned by start().
    const Pending& pending = files_.at(file);
    if (const int err = textio::write_all(pending.fd, text.data(), text.size()); err != 0)
        cannot_write(pending.path, err);
}

void OutputFiles::add(const std::string& path, std::string_view text)
{
    append(start(path), text);
}

void OutputFiles::commit()
{
    // Every file complete (closed, its last bytes accepted) before the first
    // takes its name.
    for (Pending& file : files_) {
        // fd is set to -1 before the close, so the destructor never closes it a second time, even
        // when close fails and this throws; EINTR from close is not counted as a failure.
        const int fd = file.fd;
        file.fd = -1;
        if (::close(fd) != 0 && errno != EINTR) cannot_write(file.path, errno);
    }
    while (!files_.empty()) {
        // Each file leaves the list before it is installed, so earlier files are already in place
        // when a later install throws, and the files after it remain for the destructor to
        // discard.
        const Pending file = files_.front();
        files_.erase(files_.begin());
        if (const int err = textio::detail::install_replacement(file.slot, file.path, false); err != 0)
            cannot_write(file.path, err);
    }
}

void replace_file(const std::string& path, const std::string& text)
{
    OutputFiles files;
    files.add(path, text);
    files.commit();
}

int StandardOutput::deliver(int status, std::ostream& err, bool discard)
{
    // Only the held bytes are dropped; bytes already spilled to descriptor 1 stay written.
    if (discard) {
        held_.clear();
        return status;
    }
    spill();
    if (error_ == 0) return status;
    err << "arven: error: cannot write to standard output: " << std::strerror(error_) << "\n";
    // Any write failure turns the status into 1, even a success status or EXIT_ROWS_SKIPPED.
    return 1;
}

StandardOutput::int_type StandardOutput::overflow(int_type c)
{
    // A single character takes the same path as a longer text through xsputn; not_eof is returned
    // even after a failed write, so the stream stays good and the failure is reported by
    // deliver().
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        const char byte = traits_type::to_char_type(c);
        xsputn(&byte, 1);
    }
    return traits_type::not_eof(c);
}

std::streamsize StandardOutput::xsputn(const char* text, std::streamsize count)
{
    const auto size = static_cast<std::size_t>(count);
    // Example: with 1,048,000 bytes held, a 1,000-byte write makes 1,049,000, more than 1,048,576
    // (1 << 20), so the held text is written out first.
    if (held_.size() + size <= SPILL_BYTES) {
        held_.append(text, size);
        return count;
    }
    // Too long to hold: what is held goes first, then the text itself,
    // straight from the caller's memory rather than through a copy.
    spilled_ = true;
    spill();
    // After the first failure nothing more is written, but the full count is still returned.
    if (error_ == 0) error_ = textio::write_all(1, text, size);
    return count;
}

void StandardOutput::spill()
{
    // The held text is cleared even when a write has failed, so memory does not grow after an
    // error.
    if (error_ == 0) error_ = textio::write_all(1, held_.data(), held_.size());
    held_.clear();
}

void prepare_for_checked_writes()
{
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    // Each standard descriptor is paired with the opposite access mode: stdin write-only, stdout
    // and stderr read-only, so any write through a filled slot fails.
    textio::detail::remove_replacements_on_interrupt();
    const struct {
        int fd;
        int flags;
    } streams[] = {{0, O_WRONLY}, {1, O_RDONLY}, {2, O_RDONLY}};
    for (const auto& s : streams) {
        // Only a closed descriptor (F_GETFD failing with EBADF) is filled; one that is open is
        // left as it is.
        if (::fcntl(s.fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int holder = ::open("/dev/null", s.flags);
        // open returns the lowest free number, which is normally s.fd itself and is then kept; any
        // other number is copied onto s.fd and closed.
        if (holder >= 0 && holder != s.fd) {
            ::dup2(holder, s.fd);
            ::close(holder);
        }
    }
}

void refuse_outputs_naming_inputs(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs)
{
    // Each output is checked against every input, then against each earlier output, so every pair
    // of outputs is compared once and the error names the later one first.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath& out = outputs[i];
        for (const NamedPath& in : inputs) {
            // An input with an empty path is skipped.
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
