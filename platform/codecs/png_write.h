#pragma once
// Internal to the PNG encoders: the parts of a file every one of them writes alike.
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// A chunk of the type and data appended to out, with its length and checksum.
void appendPngChunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data);

// The signature, IHDR (8 bits a sample, the colour type, deflate, no interlace) and pHYs, which
// declares the nominal size in points (72 a inch) through the pixel density.
std::vector<uint8_t> pngHead(int width, int height, uint8_t colorType, double nominalWidth,
                             double nominalHeight);

}  // namespace platform
