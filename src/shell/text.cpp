// The default font, the fonts the scenes make and the two text drawers.
#include <cstring>

#include "shell/shell.h"

// Makes fonts through one helper that always asks for the Shift-JIS character set, and draws text
// with either the default font or one the caller supplies.
ID3DXFont* g_Font;
const char kPopFace[] = "HG創英角ﾎﾟｯﾌﾟ体";

namespace {

HRESULT CreatePopFont(ID3DXFont** font, const char* face, int width, int height) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  if (face) {
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  return FAILED(D3DXCreateFontIndirect(g_Device, &lf, font)) ? E_FAIL : 0;
}

}  // namespace

HRESULT InitFont() { return CreatePopFont(&g_Font, kPopFace, 14, 28); }

HRESULT MakeFont(ID3DXFont** font, const char* face, int width, int height) {
  if (!font) return E_FAIL;
  // The caller's pointer must be null or hold a live font, since anything else would be released
  // here.
  if (*font) {
    (*font)->Release();
    *font = nullptr;
  }
  return CreatePopFont(font, face, width, height);
}

void PrintTextWithFont(ID3DXFont* font, const char* text, int x, int y, D3DCOLOR color) {
  if (!font || !text || !*text) return;
  RECT rc;
  // The minimum int is written as a subtraction because 2147483648 does not fit an int.
  SetRect(&rc, x, y, -2147483647 - 1, -2147483647 - 1);
  font->DrawTextA(text, -1, &rc, DT_NOCLIP, color);
}

void PrintText(const char* text, int x, int y, D3DCOLOR color) { PrintTextWithFont(g_Font, text, x, y, color); }
