// PNG encoding through libpng into memory, and base64 for the data URI.
#include "formats/embedded_image.hpp"

#include <png.h>

#include <csetjmp>

#include "request/error.hpp"

namespace arven {
namespace {

// libpng's write callback: appends each chunk of encoded bytes to the std::string that encode
// registered as the I/O pointer, so the whole PNG builds up in memory.
void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Output goes to a string, so there is nothing to flush, but png_set_write_fn still takes a flush
// callback.
void no_flush(png_structp) {}

// Encodes into `out`; false when libpng reports an error.  Only plain data
// lives in this frame, since libpng leaves it by longjmp on an error.
bool encode(const RgbImage& image, std::string* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when a later libpng call longjmps back here on an error; both structs
    // are destroyed then, the info struct only when it was created.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
        return false;
    }
    png_set_write_fn(png, out, append_bytes, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Each row is width * 3 bytes. Rows are written top to bottom straight from the pixel vector,
    // which png_bytes has already checked to hold exactly height such rows.
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int row = 0; row < image.height; ++row) {
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(row) * stride));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string png_bytes(const RgbImage& image)
{
    // The size is checked before encoding so that encode never reads past the end of the pixel
    // vector.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        throw Error("an image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                    " pixels needs " + std::to_string(std::max(0, image.width) * std::max(0, image.height) * 3) +
                    " bytes of pixels, got " + std::to_string(image.pixels.size()));
    }
    std::string out;
    if (!encode(image, &out)) throw Error("the PNG encoder failed");
    return out;
}

std::string png_data_uri(const RgbImage& image)
{
    return "data:image/png;base64," + base64(png_bytes(image));
}

std::string base64(const std::string& bytes)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of three bytes is 24 bits, split into four 6-bit digits, most significant
    // first.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += DIGITS[v >> 18];
        out += DIGITS[(v >> 12) & 63];
        out += DIGITS[(v >> 6) & 63];
        out += DIGITS[v & 63];
    }
    // One or two bytes are left over. One byte gives two digits and "==", two bytes give three
    // digits and "=", so the length is always a multiple of four, as reserved above.
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v =
            static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        out += DIGITS[v >> 18];
        out += DIGITS[(v >> 12) & 63];
        out += two ? DIGITS[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace arven
