// Small 2D raster kit for the generator: a premultiplied float canvas, shapes
// given as signed distance functions (so antialiasing and outlines come for
// free), gradients, FreeType text and PNG output.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ag {

struct Col {
  float r = 0, g = 0, b = 0, a = 1;
};

Col Hex(uint32_t rgb, float a = 1.0f);
Col Mix(Col a, Col b, float t);
Col Lighter(Col c, float t);  // towards white
Col Darker(Col c, float t);   // towards black
inline Col WithAlpha(Col c, float a) { return {c.r, c.g, c.b, a}; }

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Deterministic PRNG (xorshift64*): the same seed gives the same art on every
// machine, unlike std::uniform_*_distribution whose output is unspecified.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t Next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
  }
  float Uni() { return float(Next() >> 40) / float(1 << 24); }  // [0, 1)
  float Range(float a, float b) { return a + (b - a) * Uni(); }
  int Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }  // inclusive

 private:
  uint64_t s_;
};

// Premultiplied RGBA, row-major.
struct Canvas {
  int w = 0, h = 0;
  std::vector<float> px;
  Canvas() = default;
  Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0.0f) {}
  float* At(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
  const float* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
  void Blend(int x, int y, Col c, float cov);  // source-over, coverage cov
  void Add(int x, int y, Col c, float cov);    // additive glow (premultiplied sum, clamped)
  void Fill(Col c);
};

using Sdf = std::function<float(float, float)>;
using Paint = std::function<Col(float, float)>;

struct Shape {
  Sdf d;
  float x0, y0, x1, y1;  // bounds
};

Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape RoundRect(float x0, float y0, float x1, float y1, float rad);
Shape Segment(float ax, float ay, float bx, float by, float r);  // thick line with round caps
Shape Poly(std::vector<std::pair<float, float>> pts);
Shape Star(float cx, float cy, float r0, float r1, int n, float rot, float round = 0);
Shape Union(const Shape& a, const Shape& b);
Shape Inter(const Shape& a, const Shape& b);
Shape Sub(const Shape& a, const Shape& b);
Shape Grow(const Shape& s, float by);  // dilate (negative: erode)
Shape Rotate(const Shape& s, float cx, float cy, float ang);
Shape Xform(const Shape& s, float cx, float cy, float sx, float sy, float ang, float tx, float ty);
Shape Ring(float cx, float cy, float r, float halfWidth);

Paint Solid(Col c);
Paint Linear(float x0, float y0, Col c0, float x1, float y1, Col c1);
Paint Radial(float cx, float cy, float r, Col c0, Col c1);
// Soft shading of a rounded body: light from the upper left.
Paint Shaded(const Shape& s, Col base, float amount = 0.28f);

void FillShape(Canvas& c, const Shape& s, const Paint& p);
void FillShape(Canvas& c, const Shape& s, Col col);
// Outline then fill: the pop look used for everything drawn.
void Draw(Canvas& c, const Shape& s, const Paint& fill, Col outline, float ow);
void Draw(Canvas& c, const Shape& s, Col fill, Col outline, float ow);
// Additive soft glow: coverage falls off from the shape edge over `soft` px.
void Glow(Canvas& c, const Shape& s, Col col, float soft);
void FillRect(Canvas& c, int x0, int y0, int x1, int y1, const Paint& p);

// Composites src over dst at (dx, dy), optionally scaled by sx/sy around its
// top-left, bilinear.
void Blit(Canvas& dst, const Canvas& src, float dx, float dy, float sx = 1, float sy = 1, float alpha = 1);
Canvas Crop(const Canvas& c, int x, int y, int w, int h);
Canvas Downsample(const Canvas& c, int f);

// Text: a coverage mask laid out with the pop face.
struct Mask {
  int w = 0, h = 0;
  std::vector<float> v;
  float At(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : v[size_t(y) * w + x]; }
};
bool InitFont(const std::string& path);
void DoneFont();
// Multi-line text ("\n"), lines centred when centre is set; pad leaves room for outlines.
Mask TextMask(const std::string& utf8, int px, int pad, bool centre = true, float lineGap = 1.25f, float tracking = 0);
Mask Dilate(const Mask& m, float r);
void DrawMask(Canvas& c, const Mask& m, float x, float y, const Paint& p);
// Outlined text whose top-left (of the padded mask) is at (x, y).
void DrawText(Canvas& c, const std::string& s, int px, float x, float y, const Paint& fill, Col outline, float ow,
              bool centre = true, float lineGap = 1.25f);
// The same, centred on (cx, cy).
void DrawTextC(Canvas& c, const std::string& s, int px, float cx, float cy, const Paint& fill, Col outline, float ow,
               float lineGap = 1.25f, float tracking = 0);
// Fits text into a box: shrinks the pixel size until the text fits.
int FitSize(const std::string& s, int px, float maxW, float maxH, int pad);

// Output.
bool WritePngRGBA(const std::string& path, const Canvas& c);  // unpremultiplied RGBA
bool WritePngRGB(const std::string& path, const Canvas& c, Col background);
// Keyed pictures: pixels under half coverage become exactly the key colour,
// the rest are opaque and never quantise onto the key (5 bits per channel).
bool WritePngKeyed(const std::string& path, const Canvas& c, uint32_t key);
std::vector<uint8_t> KeyedPixels(const Canvas& c, uint32_t key);  // RGB bytes
bool WritePngBytes(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& data);

bool MakeDirs(const std::string& filePath);  // creates the parent folders

}  // namespace ag
