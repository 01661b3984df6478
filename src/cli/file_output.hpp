// Where the tool's results go: files replaced whole, standard output written
// with every byte checked, and the rule that no result overwrites an input
// or another result of the same command.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace arven {

// Replaces the file `path` by `text`: the text is written to a new file in the
// same directory, which is then renamed over `path` (a link under that name is
// replaced, its target untouched; an existing file's permissions are kept).
// Throws arven::Error naming the file and the system's reason (for example
// "No space left on device") when any step fails; `path` is then untouched
// and the new file removed.
void replace_file(const std::string& path, const std::string& text);

// Writes `text` to standard output (descriptor 1) completely.  Throws
// arven::Error with the system's reason when a write fails or is cut short.
void write_standard_output(const std::string& text);

// Writes a command's standard output `text` (write_standard_output) and
// returns `status`; a failed write is one error line on `err` and status 1,
// since output was lost.
int deliver_standard_output(const std::string& text, int status, std::ostream& err);

// Prepares the process for checked writes: a closed standard stream is held
// by /dev/null opened the other way, so that writes to it fail (and no file
// the command opens can take its number); SIGPIPE and SIGXFSZ are ignored, so
// that a closed pipe (EPIPE) or a file-size limit (EFBIG) is a failed write
// with its message, not a silent death.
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
