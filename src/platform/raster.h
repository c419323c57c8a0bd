// The software rasterizer behind the device: pre-transformed triangles with
// Gouraud colour, one point-sampled wrapping texture, depth test and blending.
// Deterministic: the same input gives the same pixels on every machine.
#pragma once

#include <cstdint>

namespace plat::raster {

struct Vertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};

struct Texture {
  int width = 0, height = 0;
  const std::uint32_t* texels = nullptr;  // 0xAARRGGBB
};

enum class Blend : std::uint8_t {
  Zero,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor
};
enum class Op : std::uint8_t { Disable, SelectArg1, SelectArg2, Modulate, Modulate2x, Modulate4x, Add };
enum class Arg : std::uint8_t { Diffuse, Current, Texture };
enum class Cull : std::uint8_t { None, Clockwise, CounterClockwise };
enum class Cmp : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct States {
  bool blend = false;
  Blend src = Blend::One, dst = Blend::Zero;
  Op colorOp = Op::Modulate, alphaOp = Op::SelectArg1;
  Arg colorArg1 = Arg::Texture, colorArg2 = Arg::Current;
  Arg alphaArg1 = Arg::Texture, alphaArg2 = Arg::Current;
  bool depthTest = true, depthWrite = true;
  Cmp depthFunc = Cmp::LessEqual;
  Cull cull = Cull::CounterClockwise;
};

struct Target {
  int width = 0, height = 0;
  std::uint32_t* color = nullptr;  // 0xFFRRGGBB
  float* depth = nullptr;          // null when there is no depth buffer
  // The least depth in the buffer (kept by the device from its clears and
  // draws), or null when unknown.
  float* depthMin = nullptr;
};

// Draws one triangle. `texture` may be null (the texture stage then reads as
// opaque white, as an unbound stage does).
void DrawTriangle(const Target& target, const States& states, const Texture* texture, const Vertex& a, const Vertex& b,
                  const Vertex& c);

// Draws a two-triangle fan that is an upright rectangle in fan order with one
// colour, one depth and texture coordinates that follow the axes (every
// sprite of the game), faster than as two triangles and with the same
// pixels. Returns false, drawing nothing, for any other quad.
// The pixels an upright quad (as DrawUprightQuad takes it) covers, clipped to
// the target: columns x0..x1-1, rows y0..y1-1. False for any other quad.
bool UprightCoverage(const Vertex v[4], int width, int height, int& x0, int& y0, int& x1, int& y1);

bool DrawUprightQuad(const Target& target, const States& states, const Texture* texture, const Vertex v[4]);

// The kernel that blended the last span drawn: "avx2", "sse2" or "scalar"
// ("" before the first), so a test can tell which path a run took.
const char* LastKernel();

}  // namespace plat::raster
