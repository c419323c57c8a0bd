// The one texture class behind IDirect3DTexture8.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/d3d8.h"

namespace plat {

class Texture final : public IDirect3DTexture8 {
 public:
  Texture(int width, int height, std::vector<std::uint32_t> texels)
      : width_(width), height_(height), texels_(std::move(texels)) {}

  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  UINT Width() const override { return static_cast<UINT>(width_); }
  UINT Height() const override { return static_cast<UINT>(height_); }
  const DWORD* Texels() const override { return texels_.data(); }

 private:
  int width_, height_;
  std::vector<std::uint32_t> texels_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace plat
