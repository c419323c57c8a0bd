// The one texture class behind IDirect3DTexture8.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/win32/com_object.h"
#include "platform/win32/d3d8.h"

namespace plat {

// Holds a picture's size and texels, taken over at construction and changed by none of the methods
// here, with a serial number that tells textures apart even when an address is reused.
class Texture final : public ComObject<IDirect3DTexture8> {
 public:
  Texture(int width, int height, std::vector<std::uint32_t> texels)
      : width_(width), height_(height), texels_(std::move(texels)), serial_(NextSerial()) {}

  UINT Width() const override { return static_cast<UINT>(width_); }
  UINT Height() const override { return static_cast<UINT>(height_); }
  const DWORD* Texels() const override { return texels_.data(); }
  std::uint64_t Serial() const override { return serial_; }

 private:
  int width_, height_;
  std::vector<std::uint32_t> texels_;
  std::uint64_t serial_;

  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    // Yields the value before the increment, so the first texture gets 1.
    return next++;
  }
};

}  // namespace plat
