#pragma once
// The first bytes that mark a file of a format, for the readers that recognise it and the
// writer that makes it.
#include <cstdint>
#include <cstring>
#include <span>

namespace platform {

inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A JPEG 2000 file (its signature box), and a bare codestream (its SOC and SIZ markers).
inline constexpr uint8_t kJp2Signature[12] = {0,   0,   0,    0x0C, 'j',  'P',
                                              ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
inline constexpr uint8_t kJ2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// Whether bytes start with the signature.
template <size_t N>
bool startsWithSignature(std::span<const uint8_t> bytes, const uint8_t (&signature)[N]) {
  return bytes.size() >= N && std::memcmp(bytes.data(), signature, N) == 0;
}

}  // namespace platform
