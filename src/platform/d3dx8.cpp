// D3DX: matrices, textures from PNG files, and the record of text draws.
#include "platform/d3dx8.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/com_classes.h"
#include "platform/com_object.h"
#include "platform/draw_log.h"
#include "platform/image.h"
#include "platform/texture.h"

// Puts the factors on the diagonal of a row-major matrix. A null out comes back as null with
// nothing written.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  if (!out) return out;
  *out = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1};
  return out;
}

// The offsets go in the fourth row because points are row vectors here: (2, 3, 0, 1) times a
// translation by (10, 0, 0) gives (12, 3, 0, 1).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  if (!out) return out;
  *out = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  return out;
}

// With row vectors the product a * b applies a first and then b, so swapping the arguments changes
// the result.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  if (!out || !a || !b) return out;
  // Both inputs are read as sixteen floats in a row starting at _11, so D3DXMATRIX must keep its
  // elements contiguous and in row order.
  const float* m = &a->_11;
  const float* n = &b->_11;
  // The product is built aside and copied at the end, since out may be the same matrix as a or b
  // and would otherwise be overwritten while still being read.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i * 4 + j] = m[i * 4 + 0] * n[0 * 4 + j] + m[i * 4 + 1] * n[1 * 4 + j] + m[i * 4 + 2] * n[2 * 4 + j] +
                     m[i * 4 + 3] * n[3 * 4 + j];
  float* o = &out->_11;
  for (int i = 0; i < 16; ++i) o[i] = r[i];
  return out;
}

namespace {

// A keyed load in A1R5G5B5: the key colour becomes transparent black, the rest
// keeps 5 bits per channel (widened back to 8) and one bit of alpha.
void ApplyKey(std::vector<std::uint32_t>& px, D3DCOLOR key) {
  for (auto& c : px) {
    // Alpha is left out of the comparison, and a key with zero alpha matches nothing: key
    // 0xFF00FF00 clears pixel 0x8000FF00, key 0x0000FF00 does not.
    if ((c | 0xFF000000u) == (key | 0xFF000000u) && (key >> 24) != 0) {
      c = 0;
      continue;
    }
    std::uint32_t a = (c >> 24) >= 0x80 ? 0xFFu : 0u;
    // Refills the three dropped bits from the top ones so that full white stays white: 0xFF
    // becomes 31 and then 255 again, 100 becomes 12 and then 99.
    auto widen = [](std::uint32_t v) {
      v >>= 3;
      return (v << 3) | (v >> 2);
    };
    c = (a << 24) | (widen((c >> 16) & 0xFF) << 16) | (widen((c >> 8) & 0xFF) << 8) | widen(c & 0xFF);
  }
}

// Clears *texture before the other checks, so a refusal from here on leaves the caller with null.
// On success the pixels are moved out of px.
HRESULT MakeTexture(IDirect3DDevice8* device, bool ok, int w, int h, std::vector<std::uint32_t>& px, bool keyed,
                    D3DCOLOR key, bool hasAlpha, IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  if (!ok || w <= 0 || h <= 0) return D3DXERR_INVALIDDATA;
  if (keyed) {
    // A keyed load ignores hasAlpha, because ApplyKey settles the alpha of each pixel itself.
    ApplyKey(px, key);
  } else if (!hasAlpha) {
    for (auto& c : px) c |= 0xFF000000u;
  }
  *texture = new plat::Texture(w, h, std::move(px));
  return D3D_OK;
}

// Out of memory anywhere in a load (the path, the file, the pixels, the
// texture object) refuses the picture as a damaged one is.
template <class Load>
HRESULT Guarded(IDirect3DTexture8** texture, Load load) {
  try {
    return load();
  } catch (const std::bad_alloc&) {
    if (texture) *texture = nullptr;
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, LPCSTR path, IDirect3DTexture8** texture) {
  if (!path) return D3DERR_INVALIDCALL;
  return Guarded(texture, [&] {
    int w = 0, h = 0;
    bool alpha = false;
    std::vector<std::uint32_t> px;
    bool ok = plat::image::DecodePngFile(plat::SjisToUtf8(path), w, h, px, alpha);
    return MakeTexture(device, ok, w, h, px, false, 0, alpha, texture);
  });
}

// Only format and colorKey are used; the unnamed arguments are ignored, and the texture takes its
// size from the PNG.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, LPCSTR path, UINT, UINT, UINT, DWORD, D3DFORMAT format,
                                     D3DPOOL, DWORD, DWORD, D3DCOLOR colorKey, void*, void*,
                                     IDirect3DTexture8** texture) {
  if (!path) return D3DERR_INVALIDCALL;
  return Guarded(texture, [&] {
    int w = 0, h = 0;
    bool alpha = false;
    std::vector<std::uint32_t> px;
    bool ok = plat::image::DecodePngFile(plat::SjisToUtf8(path), w, h, px, alpha);
    // The format alone selects the keyed path. With a colorKey of 0 no pixel is cleared, but
    // colours and alpha are still reduced.
    return MakeTexture(device, ok, w, h, px, format == D3DFMT_A1R5G5B5, colorKey, alpha, texture);
  });
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, D3DFORMAT format,
                                            D3DCOLOR colorKey, IDirect3DTexture8** texture) {
  return Guarded(texture, [&] {
    int w = 0, h = 0;
    bool alpha = false;
    std::vector<std::uint32_t> px;
    bool ok = plat::image::DecodePng(data, size, w, h, px, alpha);
    return MakeTexture(device, ok, w, h, px, format == D3DFMT_A1R5G5B5, colorKey, alpha, texture);
  });
}

namespace plat {

namespace {

std::vector<RecordedText>* g_textRecorder = nullptr;

// Stands in front of a font and notes each draw before passing it on.
class RecordingFrontFont final : public ComObject<ID3DXFont> {
 public:
  // Takes over the caller's reference to font without an AddRef; the destructor gives it back.
  RecordingFrontFont(ID3DXFont* font, const LOGFONTA& desc) : font_(font) {
    width_ = desc.lfWidth;
    height_ = desc.lfHeight;
    // A face name may fill all LF_FACESIZE bytes with no terminator, hence the bounded length.
    face_.assign(desc.lfFaceName, strnlen(desc.lfFaceName, LF_FACESIZE));
  }
  ~RecordingFrontFont() override { font_->Release(); }

  int DrawTextA(LPCSTR text, int count, RECT* rect, DWORD format, D3DCOLOR color) override {
    if (g_textRecorder && text && rect) {
      RecordedText t;
      // A negative count means text ends at its terminator; otherwise exactly count bytes are
      // taken, so "Hello" with 3 is recorded as "Hel".
      t.text = count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count));
      t.rect = *rect;
      t.format = format;
      t.color = color;
      t.fontWidth = width_;
      t.fontHeight = height_;
      t.fontFace = face_;
      g_textRecorder->push_back(std::move(t));
    }
    return font_->DrawTextA(text, count, rect, format, color);
  }

 private:
  ID3DXFont* font_;
  LONG width_ = 0, height_ = 0;
  std::string face_;
};

}  // namespace

// The vector stays the caller's and must outlive the recording; passing null ends it.
void SetTextRecorder(std::vector<RecordedText>* log) { g_textRecorder = log; }

// After this call the caller releases only the returned font. A null font is passed through as
// null.
ID3DXFont* RecordingFont(ID3DXFont* font, const LOGFONTA& desc) {
  return font ? new RecordingFrontFont(font, desc) : nullptr;
}

}  // namespace plat
