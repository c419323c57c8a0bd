// Arbitrary bytes as Shift-JIS text through the game's text drawer: the
// pop face at the game's sizes, on the device's back buffer, with the first
// bytes choosing the position (also off screen) and the length form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "platform/win32/d3dx8.h"

namespace {

ID3DXFont* MakeFont(IDirect3DDevice8* device, LONG width, LONG height) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = 400;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  // "HG創英角ﾎﾟｯﾌﾟ体" in Shift-JIS, the face the game asks for.
  const char face[] = "HG\x91\x6e\x89\x70\x8a\x70\xce\xdf\xaf\xcc\xdf\x91\xcc";
  std::memcpy(lf.lfFaceName, face, sizeof(face));
  ID3DXFont* font = nullptr;
  if (FAILED(D3DXCreateFontIndirect(device, &lf, &font)) || !font) fuzz::SetupFailed("no face at all");
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static IDirect3DDevice8* device = [] {
    fuzz::StartPlatform();
    return fuzz::MakeDevice();
  }();
  static ID3DXFont* fonts[2] = {MakeFont(device, 14, 28), MakeFont(device, 8, 16)};
  if (size < 4) return 0;
  // Positions from -64 to 703 across and -64 to 703 down: partly and wholly
  // off the 640 x 480 target.
  RECT rect{static_cast<LONG>(data[0]) * 3 - 64, static_cast<LONG>(data[1]) * 3 - 64, 640, 480};
  ID3DXFont* font = fonts[data[2] & 1];
  const bool counted = (data[2] & 2) != 0;
  const D3DCOLOR color = 0xFF000000u | (static_cast<D3DCOLOR>(data[3]) * 0x010101u);
  // The text in its own allocation, so reading past it is caught.
  std::vector<char> text(data + 4, data + size);
  if (counted) {
    font->DrawTextA(text.data(), static_cast<int>(text.size()), &rect, DT_NOCLIP, color);
  } else {
    text.push_back(0);
    font->DrawTextA(text.data(), -1, &rect, DT_NOCLIP, color);
  }
  return 0;
}
