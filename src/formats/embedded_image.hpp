// Raster images inside SVG documents: an RGB image encoded as PNG and given
// as a data URI for an <image> element, so that a fine map is one compact
// image instead of a rectangle per node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arven {

// An RGB image, rows top to bottom, three bytes per pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes
};

// The image as PNG bytes (8-bit RGB, no interlacing).  Throws arven::Error
// when the image is empty, its pixels do not match its size, or the encoder
// fails.
std::string png_bytes(const RgbImage& image);

// "data:image/png;base64,..." for the image.
std::string png_data_uri(const RgbImage& image);

// `bytes` in standard base64 (RFC 4648, with padding).
std::string base64(const std::string& bytes);

}  // namespace arven
