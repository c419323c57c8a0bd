// Fonts and the two text drawers.
#pragma once

#include "platform/win32/d3dx8.h"

extern ID3DXFont* g_Font;  // default font: height 28, width 14

// Face of every font the game makes.
extern const char kPopFace[];  // "HG創英角ﾎﾟｯﾌﾟ体"

HRESULT InitFont();
// Releases what *font holds, then makes a new font into it; E_FAIL leaves it null.
HRESULT MakeFont(ID3DXFont** font, const char* face, int width, int height);
// Top-left of the first line at (x, y), no clipping; "\n" starts a line at x.
void PrintText(const char* text, int x, int y, D3DCOLOR color);
void PrintTextWithFont(ID3DXFont* font, const char* text, int x, int y, D3DCOLOR color);
