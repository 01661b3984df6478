// SHA-256 digests (nettle) of bytes in memory and of whole files, streamed.
#include "model/checksum.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "freeform/freeform.hpp"
#include "model/model.hpp"

namespace model {
namespace detail {

// Feeds bytes into the running hash. Calls may split the input anywhere, because the digest
// depends only on the concatenation.
void Checksum::add(std::string_view bytes)
{
    sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string Checksum::hex()
{
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    // nettle's sha256_digest also resets the context, so a second hex() call describes an empty
    // input rather than repeating the digest.
    sha256_digest(&context_, SHA256_DIGEST_SIZE, digest);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two digits, high nibble first, so 32 bytes give 64 characters.
    for (const std::uint8_t byte : digest) {
        text.push_back(HEX[byte >> 4]);
        text.push_back(HEX[byte & 0xF]);
    }
    return text;
}

}  // namespace detail

std::string sha256_hex(std::string_view bytes)
{
    detail::Checksum checksum;
    checksum.add(bytes);
    return checksum.hex();
}

std::string sha256_file_hex(const std::string& path)
{
    const auto cannot = [&](int err) {
        throw Error("cannot read file '" + path + "' for its checksum: " + std::strerror(err));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) cannot(errno);
    detail::Checksum checksum;
    const auto buffer = std::make_unique_for_overwrite<char[]>(freeform::BUFFER_BYTES);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), freeform::BUFFER_BYTES);
        // A zero count is end of file. The digest then covers every byte read.
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is retried. Any other error closes the descriptor
            // before the lambda throws.
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            cannot(err);
        }
        checksum.add(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    return checksum.hex();
}

}  // namespace model
