// Builds PNG files chunk by chunk, to make pictures with one precise fault:
// a header that lies about the size, a damaged chunk, image data cut short or
// carrying more than the picture holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// One chunk; `badCrc` writes its checksum wrong.
struct Chunk {
  std::string type, data;
  bool badCrc = false;
};

// The chunks of a PNG file; empty when it is not one or a chunk runs past the end.
inline std::vector<Chunk> Chunks(const std::string& png) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at < png.size();) {
    const std::uint32_t length = BigEndianAt(png, at);
    if (png.size() - at < 12 || length > png.size() - at - 12) return {};
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

inline std::string Png(const std::vector<Chunk>& chunks) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png += static_cast<char>(v >> (24 - 8 * i));
  };
  for (const Chunk& c : chunks) {
    put(static_cast<std::uint32_t>(c.data.size()));
    const std::string body = c.type + c.data;
    png += body;
    put(Crc32(body.data(), body.size()) ^ (c.badCrc ? 1u : 0u));
  }
  return png;
}

// `bytes` as a zlib stream of stored (uncompressed) blocks, so that a test
// decides exactly what the image data holds.
inline std::string Stored(const std::string& bytes) {
  std::string z("\x78\x01", 2);
  std::size_t at = 0;
  do {
    const std::size_t n = bytes.size() - at < 65535 ? bytes.size() - at : 65535;
    z += static_cast<char>(at + n == bytes.size() ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(bytes, at, n);
    at += n;
  } while (at < bytes.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int i = 0; i < 4; ++i) z += static_cast<char>(adler >> (24 - 8 * i));
  return z;
}

inline std::uint32_t HeaderWidth(const std::string& png) { return BigEndianAt(png, 16); }
inline std::uint32_t HeaderHeight(const std::string& png) { return BigEndianAt(png, 20); }

}  // namespace harness
