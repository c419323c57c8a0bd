// Our D3DX 8 subset: texture creation from PNG files, fonts, and the three
// matrix helpers.
#pragma once

#include "platform/win32/d3d8.h"

// Row-major 4 x 4 matrix; _41, _42 are the translation of row 4.
struct D3DXMATRIX {
  float _11, _12, _13, _14;
  float _21, _22, _23, _24;
  float _31, _32, _33, _34;
  float _41, _42, _43, _44;
};
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// out = a x b; out may be a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFF;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;

// The picture as it is, with its own alpha (RGB pictures are opaque).
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, LPCSTR path, IDirect3DTexture8** texture);
// With format A1R5G5B5, pixels equal to `colorKey` (as opaque ARGB) become
// transparent and the rest is reduced to 5 bits per channel, opaque.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, LPCSTR path, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, void* srcInfo, void* palette, IDirect3DTexture8** texture);
// Same, from a PNG held in memory (the fuzzers and tests use it).
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, D3DFORMAT format,
                                            D3DCOLOR colorKey, IDirect3DTexture8** texture);

constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

constexpr DWORD DT_NOCLIP = 0x100;

struct ID3DXFont : IUnknown {
  // Shift-JIS text; count -1 ends at the zero byte. Returns the text height.
  virtual int DrawTextA(LPCSTR text, int count, RECT* rect, DWORD format, D3DCOLOR color) = 0;
};
// The face name is matched by fontconfig; a missing face falls back to a
// Japanese pop face, then to any Japanese face.
HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* desc, ID3DXFont** font);
