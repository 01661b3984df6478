// Fuzz target: the model library's coefficient loader.  The same bytes are
// read from memory and from a file; both must give the same history (records
// and checksum, which must be the SHA-256 of the bytes) or the same one-line
// failure.  Nothing else may escape: no crash, no other exception.
//
// Input: byte 0 bit 0 set appends " 6858*1.5" so that most inputs fill the
// whole history and the reading continues after their own values; the rest
// is the file's bytes.
#include <string>

#include "fuzz_support.hpp"
#include "model/model.hpp"

namespace {

struct Outcome {
    bool loaded = false;
    model::CoefficientRecords records{};
    std::string sha256;
    model::LoadError::Kind kind{};
    std::string message;
};

template <typename Load>
Outcome outcome_of(Load load)
{
    Outcome o;
    try {
        const model::CoefficientHistory history = load();
        o.loaded = true;
        o.records = history.records();
        o.sha256 = history.sha256();
    } catch (const model::LoadError& error) {
        o.kind = error.kind();
        o.message = error.what();
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    fuzz::Bytes in(data, size);
    const auto mode = in.take<std::uint8_t>();
    std::string bytes(in.rest());
    if (mode & 1) bytes += " 6858*1.5";

    static fuzz::MemFile file("coefficients");
    file.set(bytes);
    const Outcome from_memory = outcome_of([&] { return model::CoefficientHistory::parse(bytes, file.name()); });
    const Outcome from_file = outcome_of([&] { return model::CoefficientHistory::load(file.name()); });

    FUZZ_CHECK(from_memory.loaded == from_file.loaded,
               "memory and file disagree on success: " + from_memory.message + " | " + from_file.message);
    if (from_memory.loaded) {
        FUZZ_CHECK(from_memory.records == from_file.records, "memory and file read different records");
        FUZZ_CHECK(from_memory.sha256 == model::sha256_hex(bytes), "checksum of memory is not the bytes' SHA-256");
        FUZZ_CHECK(from_file.sha256 == from_memory.sha256, "checksum of the file differs from memory's");
    } else {
        FUZZ_CHECK(from_memory.kind == from_file.kind, "memory and file fail differently");
        FUZZ_CHECK(from_memory.message == from_file.message,
                   "messages differ: " + from_memory.message + " | " + from_file.message);
        FUZZ_CHECK(from_memory.message.find('\n') == std::string::npos, "a message of more than one line");
    }
    return 0;
}
