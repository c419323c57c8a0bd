// PNG bytes into textures, plain (the picture's own alpha) and keyed (green
// becomes transparent, A1R5G5B5), then drawn once with wrapping coordinates
// so the sampler meets whatever size the file gave.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/win32/d3dx8.h"

namespace {

// The fields stand in the order that the vertex format set in Draw demands: position with rhw,
// then the colour, then one pair of texture coordinates. Reordering them, or adding one, needs the
// format changed to match.
struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};

IDirect3DDevice8* Device() {
  static IDirect3DDevice8* device = [] {
    fuzz::StartPlatform();
    return fuzz::MakeDevice();
  }();
  return device;
}

void Draw(IDirect3DDevice8* device, IDirect3DTexture8* texture) {
  // Across, u runs from -0.5 to 2.5, three picture widths over 80 pixels; down, v runs from -0.5
  // to 1.5, two heights over 60. The one half-transparent corner gives the blend varying alpha.
  const Vertex quad[4] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, -0.5f, -0.5f},
                          {90, 10, 0.5f, 1, 0xFFFFFFFF, 2.5f, -0.5f},
                          {90, 70, 0.5f, 1, 0x80FFFFFF, 2.5f, 1.5f},
                          {10, 70, 0.5f, 1, 0xFFFFFFFF, -0.5f, 1.5f}};
  device->BeginScene();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetTexture(0, texture);
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
  // Unbound before the caller releases the texture, so none stays set on the device, which lives
  // on into the next input.
  device->SetTexture(0, nullptr);
  device->EndScene();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DDevice8* device = Device();
  const struct {
    D3DFORMAT format;
    D3DCOLOR key;
  } loads[] = {{D3DFMT_UNKNOWN, 0}, {D3DFMT_A1R5G5B5, 0xFF00FF00}};
  for (const auto& load : loads) {
    IDirect3DTexture8* texture = nullptr;
    HRESULT hr =
        D3DXCreateTextureFromFileInMemoryEx(device, data, static_cast<UINT>(size), load.format, load.key, &texture);
    if (SUCCEEDED(hr) != (texture != nullptr)) fuzz::Broken("result and texture disagree");
    if (texture) {
      Draw(device, texture);
      texture->Release();
    }
  }
  return 0;
}
