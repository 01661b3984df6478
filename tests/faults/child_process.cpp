/*
 * Starts a program as a child process with its standard streams redirected and its resources
 * limited, then waits for it and collects what it left behind. In the child, after fork, `become`
 * rewires descriptors 0 to 2, changes directory, pins the CPU, sets limits, resets signals and
 * execs. A failed setup step exits 126 and a failed exec exits 127. The parent polls until exit or
 * the wall limit and builds an `Outcome` from the wait status, the rusage and the capture files.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "console_session.hpp"

namespace faults {

namespace fs = std::filesystem;

namespace {

// In the child, between fork and exec: only system calls.
[[noreturn]] void become(const Child& child, const std::vector<char*>& argv)
{
    // If open or dup2 fails, the child exits 126 before exec. Closing only when `fd` differs keeps
    // the target open when open already returned that number, e.g. 0 after descriptor 0 was
    // closed.
    auto bind = [](const char* path, int flags, int target) {
        const int fd = ::open(path, flags, 0644);
        if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(126);
        if (fd != target) ::close(fd);
    };
    // Input is chosen in order: closed, then a file, then an inherited descriptor, then /dev/null,
    // so the child never reads the test's terminal.
    if (child.close_input) {
        ::close(0);
    } else if (!child.input_path.empty()) {
        bind(child.input_path.c_str(), O_RDONLY, 0);
    } else if (child.input_fd >= 0) {
        if (::dup2(child.input_fd, 0) < 0) ::_exit(126);
    } else {
        bind("/dev/null", O_RDONLY, 0);
    }
    if (child.close_output) {
        ::close(1);
    } else if (!child.output_device.empty()) {
        bind(child.output_device.c_str(), O_WRONLY, 1);
    } else {
        // O_TRUNC clears any capture left in the same file by an earlier run.
        bind(child.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
    }
    if (child.close_error) {
        ::close(2);
    } else {
        bind(child.error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    }
    if (::chdir(child.working_directory.c_str()) != 0) ::_exit(126);
    if (child.cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(child.cpu, &set);
        ::sched_setaffinity(0, sizeof set, &set);
    }
    if (child.file_size_bytes >= 0) {
        const rlimit limit{static_cast<rlim_t>(child.file_size_bytes), static_cast<rlim_t>(child.file_size_bytes)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (child.address_space_kb > 0) {
        // 1024 kB gives 1048576 bytes, set as both the soft and the hard limit.
        const rlim_t bytes = static_cast<rlim_t>(child.address_space_kb) * 1024;
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    // The test's own signal dispositions are not the program's.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

pid_t spawn(const Child& child)
{
    // The pointers borrow `child.argv`'s strings; the forked child has its own copy of them.
    std::vector<char*> argv;
    for (const std::string& a : child.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) become(child, argv);
    return pid;
}

Outcome wait_for(pid_t pid, const Child& child, int wall_seconds)
{
    const auto start = std::chrono::steady_clock::now();
    Outcome outcome;
    int status = 0;
    rusage usage{};
    for (;;) {
        // With WNOHANG, wait4 returns 0 while the child runs, so the loop polls about once a
        // millisecond.
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(wall_seconds)) {
            outcome.timed_out = true;
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            // The blocking wait4 above reaps the killed child, so `status` and `usage` are filled.
            break;
        }
        ::usleep(1000);
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // `exit_status` stays -1 and `signal` stays 0 unless the status sets them.
    if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.peak_rss_kb = usage.ru_maxrss;
    // Output is read back only when it went to `output_path`.
    if (!child.close_output && child.output_device.empty()) outcome.out = test_support::read_file(child.output_path);
    if (!child.close_error) outcome.err = test_support::read_file(child.error_path);
    // The figures go into the test report (--gtest_output=xml).
    ::testing::Test::RecordProperty("peak_rss_kb", std::to_string(outcome.peak_rss_kb));
    ::testing::Test::RecordProperty("milliseconds", std::to_string(static_cast<long>(outcome.seconds * 1000)));
    return outcome;
}

std::string unexpected_entries(const fs::path& directory, const std::vector<std::string>& expected)
{
    std::string found;
    // Names are appended in the iterator's order, each quoted and led by a space.
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) found += " '" + name + "'";
    }
    return found;
}

}  // namespace faults
