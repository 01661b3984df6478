// Where the tool's results go: files replaced whole, standard output written
// with every byte checked, and the rule that no result overwrites an input
// or another result of the same command.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace arven {

// The files a command writes, replaced all together or not at all.  Each file
// is written to a new file beside its name (".NAME.PID-N.new"), and commit()
// renames them over their names only once every one is complete; a file
// started but not committed (a failure, an exception on the way) is removed
// when the object goes, leaving every earlier file as it was.  An interrupt
// (SIGINT, SIGTERM, SIGHUP) removes the new files too, once
// prepare_for_checked_writes() has run.  A name may be a regular file (its
// permissions are kept), a link (replaced, its target untouched) or new;
// anything else under it (a directory, a named pipe, a socket, a device) is
// refused and left alone.  Every failure throws arven::Error naming the file
// and the reason (for example "No space left on device").
class OutputFiles {
public:
    OutputFiles() = default;
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Starts the file `path` (empty); returns its number for append().
    std::size_t start(const std::string& path);
    // Appends `text` to file number `file`.
    void append(std::size_t file, std::string_view text);
    // start(path), then append(text).
    void add(const std::string& path, std::string_view text);
    // Closes every file, then renames each over its name in the order started.
    void commit();

private:
    struct Pending {
        std::string path;
        int fd = -1;
        int slot = -1;  // in the registry of new files an interrupt removes
    };
    std::vector<Pending> files_;
};

// Replaces the file `path` by `text`, as an OutputFiles of one file.
void replace_file(const std::string& path, const std::string& text);

// Standard output as a command writes it: held in memory, so that a command
// that fails writes nothing there, until it holds more than SPILL_BYTES;
// then written to descriptor 1 as it grows, so that a table of any length
// (a large batch) needs no memory of its own.  Every write is checked; the
// first failure stops the writing and is reported by deliver().
class StandardOutput : public std::streambuf {
public:
    static constexpr std::size_t SPILL_BYTES = std::size_t{1} << 20;

    // Writes what is held and returns `status`; a write that failed (now or
    // earlier) is one error line on `err` and status 1, since output was
    // lost.  With `discard`, what is held is dropped instead (a failed
    // command: nothing of its result is written, unless a table too long to
    // hold had already begun) and `status` returned as it is.
    int deliver(int status, std::ostream& err, bool discard = false);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    void spill();
    std::string held_;
    bool spilled_ = false;
    int error_ = 0;  // errno of the first failed write
};

// Prepares the process for checked writes: a closed standard stream is held
// by /dev/null opened the other way, so that writes to it fail (and no file
// the command opens can take its number); SIGPIPE and SIGXFSZ are ignored, so
// that a closed pipe (EPIPE) or a file-size limit (EFBIG) is a failed write
// with its message, not a silent death; SIGINT, SIGTERM and SIGHUP (unless
// ignored) remove the new files being written, then end the process by the
// same signal, as in the grid program.
void prepare_for_checked_writes();

// One file a command reads or writes, with the words that name it in a
// message ("--out", "the coefficient file").
struct NamedPath {
    std::string path;
    std::string role;
};

// Throws arven::Error, before anything is written, when an output names the
// same file as an input or as another output: the same path after resolving
// links and "." and "..", or the same existing file by device and inode.
void refuse_outputs_naming_inputs(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs);

}  // namespace arven
