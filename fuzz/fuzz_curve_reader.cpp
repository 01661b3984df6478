// Fuzz target: the reference curve reader.  Any bytes, read as each of the
// three components, are either refused with a one-line message naming the
// file, or give a curve of finite values whose epochs ascend strictly and
// whose one-sigma errors are positive, one value and one error per epoch.
//
// Input: the bytes of the curve file.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "formats/reference_curve_file.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const arven::FieldComponent component :
         {arven::FieldComponent::Inc, arven::FieldComponent::Dec, arven::FieldComponent::F}) {
        std::istringstream in(bytes);
        try {
            const arven::ReferenceSeries curve = arven::read_reference_curve(in, "curve.ref", component);
            FUZZ_CHECK(!curve.epochs.empty(), "a curve without a row");
            FUZZ_CHECK(curve.values.size() == curve.epochs.size() && curve.sigmas.size() == curve.epochs.size(),
                       "a curve whose columns differ in length");
            for (std::size_t k = 0; k < curve.epochs.size(); ++k) {
                FUZZ_CHECK(
                    std::isfinite(curve.epochs[k]) && std::isfinite(curve.values[k]) && std::isfinite(curve.sigmas[k]),
                    "a curve value that is not finite");
                FUZZ_CHECK(curve.sigmas[k] > 0.0, "a curve error that is not positive");
                FUZZ_CHECK(k == 0 || curve.epochs[k] > curve.epochs[k - 1], "curve epochs that do not ascend");
            }
        } catch (const arven::Error& error) {
            const std::string what = error.what();
            FUZZ_CHECK(what.rfind("curve.ref", 0) == 0, "a refusal that does not name the file: " + what);
            FUZZ_CHECK(what.find('\n') == std::string::npos, "a refusal of more than one line: " + what);
        }
    }
    return 0;
}
