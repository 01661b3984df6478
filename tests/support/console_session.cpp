/*
 * Gives the tests scratch directories, guards that restore the working directory and the file size
 * limit, and in-process runs with the console bound to temporary files. call_with_console writes
 * the input into one unlinked file and rewinds it, binds that and two more unlinked files (or a
 * given output descriptor) through textio::bind_console, calls the program, binds a default
 * ConsoleBinding again and only then reads the captured bytes back. Each guard class saves the old
 * state in its constructor and puts it back in its destructor, so the order of the tests does not
 * matter.
 */
#include "console_session.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "textio/textio.hpp"

namespace test_support {

namespace fs = std::filesystem;

namespace {

// An anonymous temporary file's descriptor, gone when closed.
int temporary_descriptor()
{
    // The name is unlinked as soon as mkstemp has opened it, so the file can be reached only
    // through the descriptor and disappears when that is closed.
    std::string pattern = (fs::temp_directory_path() / "console-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::unlink(pattern.c_str());
    return fd;
}

std::string read_descriptor(int fd)
{
    std::string bytes;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

}  // namespace

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes; the hard limit is left as it was and is what allows the
    // destructor to raise the soft limit back.
    previous_limit_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    // SIGXFSZ is ignored before the limit takes effect, so a write past the limit fails with EFBIG
    // instead of killing the test process; the old handler is kept for the destructor.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_limit_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler_);
}

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (fs::temp_directory_path() / "arven-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // Owner permissions are restored first so remove_all can enter directories a test made
    // unreadable; errors are ignored because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
}

WorkingDirectory::WorkingDirectory(const fs::path& directory) : previous_(fs::current_path())
{
    fs::current_path(directory);
}

WorkingDirectory::~WorkingDirectory()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

ConsoleOutcome run_with_console(const std::string& input, const std::function<void()>& body, bool terminal,
                                int output_fd)
{
    return call_with_console(
        input, [&] { return textio::run_program(body); }, terminal, output_fd);
}

ConsoleOutcome call_with_console(const std::string& input, const std::function<int()>& program, bool terminal,
                                 int output_fd)
{
    const int in = temporary_descriptor();
    const int out = temporary_descriptor();
    const int err = temporary_descriptor();
    if (::write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("cannot write the console input");
    ::lseek(in, 0, SEEK_SET);

    textio::ConsoleBinding binding;
    binding.input_fd = in;
    // With a replacement output descriptor, `out` is never written and outcome.out comes back
    // empty.
    binding.output_fd = output_fd >= 0 ? output_fd : out;
    binding.error_fd = err;
    binding.input_is_terminal = terminal;
    textio::bind_console(binding);
    ConsoleOutcome outcome;
    outcome.status = program();
    textio::bind_console(textio::ConsoleBinding{});

    // The files are read before they are closed, because closing an unlinked file discards its
    // content.
    outcome.out = read_descriptor(out);
    outcome.err = read_descriptor(err);
    ::close(in);
    ::close(out);
    ::close(err);
    return outcome;
}

}  // namespace test_support
