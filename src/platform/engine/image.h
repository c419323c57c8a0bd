// PNG decoding for textures and the window icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::image {

// Pictures larger than this in either direction are refused from their
// header, before anything is allocated: it is the largest texture side of
// the device, and no game picture comes near it.
constexpr int kMaxSide = 4096;

// Decodes to 0xAARRGGBB rows, top to bottom. hasAlpha tells whether the file
// carried transparency (an alpha channel or a tRNS chunk). False on any error.
bool DecodePng(const void* data, std::size_t size, int& width, int& height, std::vector<std::uint32_t>& argb,
               bool& hasAlpha);
bool DecodePngFile(const std::string& utf8Path, int& width, int& height, std::vector<std::uint32_t>& argb,
                   bool& hasAlpha);
// Writes 0xAARRGGBB pixels as an RGBA PNG (screenshots).
bool EncodePngFile(const std::string& utf8Path, int width, int height, const std::uint32_t* argb);

}  // namespace plat::image
