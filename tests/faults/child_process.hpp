// The real programs run as child processes under injected faults: standard
// streams from files, pipes, devices or closed; an address-space or file-size
// limit; one CPU.  The outcome holds the exit status or the signal, both
// captured streams, the peak resident memory and the wall time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace faults {

struct Child {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::filesystem::path working_directory;
    std::filesystem::path output_path;  // where standard output and error are captured
    std::filesystem::path error_path;
    std::filesystem::path input_path;  // standard input from this file, when not empty
    int input_fd = -1;                 // else from this descriptor, when >= 0 (else /dev/null)
    std::string output_device;         // standard output on this path instead (/dev/full)
    bool close_input = false, close_output = false, close_error = false;
    long address_space_kb = 0;  // RLIMIT_AS, when > 0
    long file_size_bytes = -1;  // RLIMIT_FSIZE, when >= 0
    int cpu = -1;               // pinned to this CPU, when >= 0
};

struct Outcome {
    int exit_status = -1;  // -1 when the child did not exit normally
    int signal = 0;        // the signal that ended it, or 0
    bool timed_out = false;
    std::string out, err;
    long peak_rss_kb = 0;
    double seconds = 0.0;
};

// Starts the child; it runs until wait_for.
pid_t spawn(const Child& child);

// Waits for the child (killing it after `wall_seconds`: a hang), reads its
// captured streams and records the figures in the test report.
Outcome wait_for(pid_t pid, const Child& child, int wall_seconds = 60);

inline Outcome run(const Child& child, int wall_seconds = 60)
{
    return wait_for(spawn(child), child, wall_seconds);
}

// Every entry of a directory other than `expected`, as one text for a message.
std::string unexpected_entries(const std::filesystem::path& directory, const std::vector<std::string>& expected);

}  // namespace faults
