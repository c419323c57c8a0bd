// A record of the device's draw calls and of the text draws asked of the
// fonts, for benchmarks that replay a real frame elsewhere and for tests that
// check where a frame put things. Not part of Direct3D; nothing in the game
// uses it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/d3d8.h"
#include "platform/win32/d3dx8.h"
#include "platform/engine/raster.h"

namespace plat {

struct RecordedDraw {
  IDirect3DTexture8* texture = nullptr;  // holds a reference; ReleaseRecordedDraws drops it
  raster::States states;
  std::vector<raster::Vertex> vertices;  // the fan as drawn
};

// While set, every DrawPrimitiveUP of any device appends to *log.
void SetDrawRecorder(std::vector<RecordedDraw>* log);
void ReleaseRecordedDraws(std::vector<RecordedDraw>& log);

// One DrawTextA as it was asked: what, where, in which colour and with a font
// of which description (as given to D3DXCreateFontIndirect).
struct RecordedText {
  std::string text;  // as passed, Shift-JIS
  RECT rect{};
  DWORD format = 0;
  D3DCOLOR color = 0;
  LONG fontWidth = 0, fontHeight = 0;
  std::string fontFace;  // Shift-JIS
};

// While set, every DrawTextA of any font appends to *log.
void SetTextRecorder(std::vector<RecordedText>* log);
// The font that D3DXCreateFontIndirect hands out: `font` behind a front that
// records its draws (and owns the reference it is given).
ID3DXFont* RecordingFont(ID3DXFont* font, const LOGFONTA& desc);

}  // namespace plat
