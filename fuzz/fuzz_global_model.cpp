// Fuzz target: the global model reader and evaluator.  Any bytes either load
// or are refused with a one-line ModelError naming the file, without a raw
// control byte or a byte that is not ASCII (the file's bytes are quoted
// escaped); a loaded model's checksum is the SHA-256 of the bytes, its
// coefficients are not all zero, and it either gives a finite field of
// non-zero intensity at sites across the globe and epochs across its span,
// or refuses with such a ModelError.
//
// Input: the bytes of the model file.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "global/global_model.hpp"
#include "model/model.hpp"

namespace {

// A message the reader or the evaluator may give: one line, printable ASCII
// only (the name of the in-memory file is ASCII).
bool printable_line(const std::string& message)
{
    for (const char c : message)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemFile file("global_model");
    file.set(std::string_view(reinterpret_cast<const char*>(data), size));
    global::GlobalModel model;
    try {
        model = global::GlobalModel::load(file.name());
    } catch (const global::ModelError& error) {
        const std::string what = error.what();
        FUZZ_CHECK(what.rfind(file.name() + ": ", 0) == 0, "a load failure that does not name the file: " + what);
        FUZZ_CHECK(printable_line(what), "a load failure with a line end or raw bytes: " + what);
        return 0;
    }
    FUZZ_CHECK(model.sha256() == model::sha256_hex(std::string_view(reinterpret_cast<const char*>(data), size)),
               "a checksum that is not the SHA-256 of the bytes read");
    const double first = model.first_epoch();
    const double last = model.last_epoch();
    FUZZ_CHECK(first < last, "a model whose span is empty");
    for (const double epoch : {first, 0.5 * first + 0.5 * last, last}) {
        for (const double latitude : {-90.0, -33.9, 0.0, 89.9}) {
            try {
                const global::Field f = model.field(latitude, 18.4, epoch);
                FUZZ_CHECK(std::isfinite(f.north) && std::isfinite(f.east) && std::isfinite(f.down) &&
                               std::isfinite(f.intensity),
                           "a field that is not finite");
                FUZZ_CHECK(f.intensity > 0.0, "a field of zero intensity given a direction");
                FUZZ_CHECK(f.declination > -180.0 && f.declination <= 180.0, "a declination outside (-180, 180]");
            } catch (const global::ModelError& error) {
                FUZZ_CHECK(printable_line(error.what()),
                           std::string("an evaluation failure with raw bytes: ") + error.what());
            }
        }
    }
    return 0;
}
