// Rewrites a PNG file's header so that it lies about the picture's size, with
// a correct checksum, so that only the mismatch with the image data remains.
#pragma once

#include <cstdint>
#include <string>

namespace harness {

inline std::uint32_t Crc32(const char* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= static_cast<unsigned char>(p[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The IHDR chunk comes first, right after the 8-byte signature: length (4),
// "IHDR", width (4), height (4), five more bytes, then its CRC. An empty
// string when `png` does not start so.
inline std::string WithHeaderSize(std::string png, std::uint32_t width, std::uint32_t height) {
  if (png.size() < 33 || png.compare(12, 4, "IHDR") != 0) return {};
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  put(29, Crc32(png.data() + 12, 17));
  return png;
}

inline std::uint32_t BigEndianAt(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = at; i < at + 4 && i < s.size(); ++i) v = (v << 8) | static_cast<unsigned char>(s[i]);
  return v;
}
inline std::uint32_t HeaderWidth(const std::string& png) { return BigEndianAt(png, 16); }
inline std::uint32_t HeaderHeight(const std::string& png) { return BigEndianAt(png, 20); }

}  // namespace harness
