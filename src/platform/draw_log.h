// A record of the device's draw calls, for benchmarks that replay a real
// frame elsewhere. Not part of Direct3D; nothing in the game uses it.
#pragma once

#include <vector>

#include "platform/d3d8.h"
#include "platform/raster.h"

namespace plat {

struct RecordedDraw {
  IDirect3DTexture8* texture = nullptr;  // holds a reference; ReleaseRecordedDraws drops it
  raster::States states;
  std::vector<raster::Vertex> vertices;  // the fan as drawn
};

// While set, every DrawPrimitiveUP of any device appends to *log.
void SetDrawRecorder(std::vector<RecordedDraw>* log);
void ReleaseRecordedDraws(std::vector<RecordedDraw>& log);

}  // namespace plat
