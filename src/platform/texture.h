// The one texture class behind IDirect3DTexture8.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com_object.h"
#include "platform/d3d8.h"

namespace plat {

class Texture final : public ComObject<IDirect3DTexture8> {
 public:
  // Takes the texels over by move. The count is not checked against width * height, so the caller
  // must pass a matching vector.
  Texture(int width, int height, std::vector<std::uint32_t> texels)
      : width_(width), height_(height), texels_(std::move(texels)) {}

  UINT Width() const override { return static_cast<UINT>(width_); }
  UINT Height() const override { return static_cast<UINT>(height_); }
  // Points into this object's own vector, so it is valid only while the texture lives.
  const DWORD* Texels() const override { return texels_.data(); }

 private:
  int width_, height_;
  std::vector<std::uint32_t> texels_;
};

}  // namespace plat
