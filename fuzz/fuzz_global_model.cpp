// Fuzz target: the global model reader and evaluator.  Any bytes either load
// or are refused with a one-line ModelError naming the file; a loaded model
// either gives a finite field at sites across the globe and epochs across its
// span, or refuses with a ModelError.
//
// Input: the bytes of the model file.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "global/global_model.hpp"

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
        FUZZ_CHECK(what.find('\n') == std::string::npos, "a load failure of more than one line: " + what);
        return 0;
    }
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
                FUZZ_CHECK(f.declination > -180.0 && f.declination <= 180.0, "a declination outside (-180, 180]");
            } catch (const global::ModelError&) {
            }
        }
    }
    return 0;
}
