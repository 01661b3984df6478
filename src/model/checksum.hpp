// Internal to the model library: SHA-256 fed chunk by chunk as bytes are read.
#pragma once

#include <nettle/sha2.h>

#include <string>
#include <string_view>

namespace model::detail {

class Checksum {
public:
    Checksum() { sha256_init(&context_); }
    void add(std::string_view bytes);
    // The digest of everything added, 64 lower-case hexadecimal digits.
    std::string hex();

private:
    sha256_ctx context_{};
};

}  // namespace model::detail
