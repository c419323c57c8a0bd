/*
 * Draws 2D art in memory and writes it as PNG. A Shape pairs a signed distance function (negative
 * inside) with bounds; the fill functions turn distance into coverage, ask a Paint for a colour at
 * each pixel centre, and blend the result into a Canvas. Colours passed around as Col are not
 * premultiplied: Blend, Add and Fill multiply by alpha on the way in, and the PNG writers undo or
 * flatten that on the way out. Text goes through a coverage Mask instead of a Shape, using one
 * shared FreeType face, so InitFont must succeed before text is measured or drawn.
 */
#include "raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace ag {

Col Hex(uint32_t rgb, float a) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, a};
}
Col Mix(Col a, Col b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The target white carries c's own alpha, so mixing changes only the colour.
Col Lighter(Col c, float t) { return Mix(c, {1, 1, 1, c.a}, t); }
Col Darker(Col c, float t) { return Mix(c, {0, 0, 0, c.a}, t); }

// Source-over in premultiplied form: c is multiplied by its effective alpha here, so callers must
// pass it unmultiplied. Red at coverage 0.5 over opaque black gives (0.5, 0, 0, 1). Pixels off the
// canvas are ignored, so callers need not clip.
void Canvas::Blend(int x, int y, Col c, float cov) {
  if (x < 0 || y < 0 || x >= w || y >= h || cov <= 0) return;
  float a = c.a * cov;
  float* p = At(x, y);
  float k = 1 - a;
  p[0] = c.r * a + p[0] * k;
  p[1] = c.g * a + p[1] * k;
  p[2] = c.b * a + p[2] * k;
  p[3] = a + p[3] * k;
}

void Canvas::Add(int x, int y, Col c, float cov) {
  if (x < 0 || y < 0 || x >= w || y >= h || cov <= 0) return;
  float a = c.a * cov;
  float* p = At(x, y);
  // Alpha is raised first because the colour channels are then capped by the new alpha, which
  // keeps the premultiplied rule that no channel exceeds alpha.
  p[3] = std::min(1.0f, p[3] + a);
  p[0] = std::min(p[3], p[0] + c.r * a);
  p[1] = std::min(p[3], p[1] + c.g * a);
  p[2] = std::min(p[3], p[2] + c.b * a);
}

// Overwrites every pixel, alpha included, rather than blending over what is there.
void Canvas::Fill(Col c) {
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r * c.a;
    px[i + 1] = c.g * c.a;
    px[i + 2] = c.b * c.a;
    px[i + 3] = c.a;
  }
}

// ---- shapes ---------------------------------------------------------------

Shape Circle(float cx, float cy, float r) {
  return {[=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, cx - r, cy - r, cx + r, cy + r};
}

// Approximates the distance by dividing the scaled radius error by its gradient. With rx 4 and ry
// 2, a point 6 right of the centre has k0 1.5 and k1 0.375, giving 1.5 * 0.5 / 0.375 = 2.
Shape Ellipse(float cx, float cy, float rx, float ry) {
  return {[=](float x, float y) {
            float px = (x - cx) / rx, py = (y - cy) / ry;
            float k0 = std::hypot(px, py);
            float k1 = std::hypot(px / rx, py / ry);
            // At the centre both lengths are zero and the division below would be 0/0; the nearest
            // edge is the shorter radius away.
            if (k1 < 1e-6f) return -std::min(rx, ry);
            return k0 * (k0 - 1.0f) / k1;
          },
          cx - rx, cy - ry, cx + rx, cy + ry};
}

Shape RoundRect(float x0, float y0, float x1, float y1, float rad) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
  // A radius above half the shorter side would turn the corners inside out, so it is capped there
  // and a large value gives a pill shape.
  rad = std::min(rad, std::min(hx, hy));
  return {[=](float x, float y) {
            float qx = std::fabs(x - cx) - hx + rad, qy = std::fabs(y - cy) - hy + rad;
            float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            // The first term is the distance outside the inner box, the second the negative depth
            // inside it; at most one of them is nonzero.
            return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - rad;
          },
          x0, y0, x1, y1};
}

Shape Segment(float ax, float ay, float bx, float by, float r) {
  return {[=](float x, float y) {
            float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
            float l2 = bax * bax + bay * bay;
            // h is the nearest point's position along the line, held to 0..1, which makes the
            // round caps. When both ends coincide it stays 0 and the shape is a circle.
            float h = l2 > 0 ? Clamp01((pax * bax + pay * bay) / l2) : 0;
            return std::hypot(pax - bax * h, pay - bay * h) - r;
          },
          std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r};
}

// Distance to the nearest edge, with the sign taken from an even-odd crossing test, so either
// winding order works. The outline closes itself from the last point to the first, and pts must
// hold at least one point.
Shape Poly(std::vector<std::pair<float, float>> pts) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto& p : pts) {
    x0 = std::min(x0, p.first);
    y0 = std::min(y0, p.second);
    x1 = std::max(x1, p.first);
    y1 = std::max(y1, p.second);
  }
  return {[pts](float x, float y) {
            size_t n = pts.size();
            float dx = x - pts[0].first, dy = y - pts[0].second;
            float d = dx * dx + dy * dy;
            float s = 1;
            for (size_t i = 0, j = n - 1; i < n; j = i, i++) {
              float ex = pts[j].first - pts[i].first, ey = pts[j].second - pts[i].second;
              float wx = x - pts[i].first, wy = y - pts[i].second;
              float l2 = ex * ex + ey * ey;
              float h = l2 > 0 ? Clamp01((wx * ex + wy * ey) / l2) : 0;
              float bx = wx - ex * h, by = wy - ey * h;
              // Squared distances are compared so that a single square root at the end is enough.
              d = std::min(d, bx * bx + by * by);
              // The y test is half-open (one end inclusive, the other exclusive), so a vertex
              // shared by two edges is not counted twice. Each crossing on one side of the point
              // flips the sign, and an odd number means inside.
              bool c1 = y >= pts[i].second, c2 = y<pts[j].second, c3 = ex * wy> ey * wx;
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
          },
          x0, y0, x1, y1};
}

// Places 2n vertices alternately at r0 and r1, starting straight up when rot is 0, since y grows
// downwards. For n = 5 they are 36 degrees apart.
Shape Star(float cx, float cy, float r0, float r1, int n, float rot, float round) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i < n * 2; i++) {
    float a = rot + float(M_PI) * i / n - float(M_PI) / 2;
    // The radii shrink by round first because the Grow below adds it back as rounded corners,
    // leaving the r0 tips at their requested reach.
    float r = (i % 2 == 0 ? r0 : r1) - round;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  Shape s = Poly(pts);
  return round > 0 ? Grow(s, round) : s;
}

// The distance functions are copied into the result, so a and b need not outlive it.
Shape Union(const Shape& a, const Shape& b) {
  Sdf da = a.d, db = b.d;
  return {[=](float x, float y) { return std::min(da(x, y), db(x, y)); }, std::min(a.x0, b.x0), std::min(a.y0, b.y0),
          std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// The edge is exact, but past a corner the larger of two distances is less than the true one, so a
// Grow outline there comes out pointed rather than round.
Shape Inter(const Shape& a, const Shape& b) {
  Sdf da = a.d, db = b.d;
  return {[=](float x, float y) { return std::max(da(x, y), db(x, y)); }, std::max(a.x0, b.x0), std::max(a.y0, b.y0),
          std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
// Negating b's distance swaps its inside and outside. Cutting can't enlarge a, so a's bounds still
// hold.
Shape Sub(const Shape& a, const Shape& b) {
  Sdf da = a.d, db = b.d;
  return {[=](float x, float y) { return std::max(da(x, y), -db(x, y)); }, a.x0, a.y0, a.x1, a.y1};
}
// The bounds move with the edge; otherwise the fill loops would cut off the added rim.
Shape Grow(const Shape& s, float by) {
  Sdf d = s.d;
  return {[=](float x, float y) { return d(x, y) - by; }, s.x0 - by, s.y0 - by, s.x1 + by, s.y1 + by};
}
Shape Rotate(const Shape& s, float cx, float cy, float ang) { return Xform(s, cx, cy, 1, 1, ang, 0, 0); }

Shape Xform(const Shape& s, float cx, float cy, float sx, float sy, float ang, float tx, float ty) {
  // Maps the shape: scale by (sx, sy) and turn by ang around (cx, cy), then move by (tx, ty).
  Sdf d = s.d;
  float c = std::cos(ang), sn = std::sin(ang);
  // Distances measured in the unscaled shape are multiplied by the smaller scale so they are not
  // overstated. They are exact when both scales match; with 2 by 1, a point 5 px beyond a circle
  // along x reads 2.5, so edges there are softer and outlines wider.
  float k = std::min(std::fabs(sx), std::fabs(sy));
  auto fwd = [=](float x, float y) {
    float ux = (x - cx) * sx, uy = (y - cy) * sy;
    return std::pair<float, float>{cx + ux * c - uy * sn + tx, cy + ux * sn + uy * c + ty};
  };
  // All four corners are mapped because after a turn any of them can be the extreme one.
  float xs[4] = {s.x0, s.x1, s.x1, s.x0}, ys[4] = {s.y0, s.y0, s.y1, s.y1};
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int i = 0; i < 4; i++) {
    auto p = fwd(xs[i], ys[i]);
    x0 = std::min(x0, p.first);
    y0 = std::min(y0, p.second);
    x1 = std::max(x1, p.first);
    y1 = std::max(y1, p.second);
  }
  // Runs the mapping backwards: undo the move, turn by -ang, then divide by the scales, which must
  // therefore be nonzero.
  return {[=](float x, float y) {
            float px = x - tx - cx, py = y - ty - cy;
            float ux = px * c + py * sn, uy = -px * sn + py * c;
            return d(cx + ux / sx, cy + uy / sy) * k;
          },
          x0, y0, x1, y1};
}

// Distance to the circle line itself, less the half width, so the band spans r - hw to r + hw.
Shape Ring(float cx, float cy, float r, float hw) {
  return {[=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - hw; }, cx - r - hw, cy - r - hw,
          cx + r + hw, cy + r + hw};
}

// ---- paints ---------------------------------------------------------------

Paint Solid(Col c) {
  return [c](float, float) { return c; };
}
// Projects the point onto the line between the two ends, which must differ because l2 divides.
// From (0, 0) to (10, 0), x = 2.5 gives a quarter of the way to c1; beyond the ends the end
// colours hold.
Paint Linear(float x0, float y0, Col c0, float x1, float y1, Col c1) {
  float dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
  return [=](float x, float y) { return Mix(c0, c1, Clamp01(((x - x0) * dx + (y - y0) * dy) / l2)); };
}
Paint Radial(float cx, float cy, float r, Col c0, Col c1) {
  return [=](float x, float y) { return Mix(c0, c1, Clamp01(std::hypot(x - cx, y - cy) / r)); };
}
Paint Shaded(const Shape& s, Col base, float amount) {
  float cx = (s.x0 + s.x1) / 2, cy = (s.y0 + s.y1) / 2;
  // The floor of 1 keeps the division by r valid for tiny or empty bounds.
  float r = std::max(1.0f, std::max(s.x1 - s.x0, s.y1 - s.y0) / 2);
  Col hi = Lighter(base, amount * 0.9f), lo = Mix(base, Hex(0x302050, base.a), amount);
  return [=](float x, float y) {
    float t = ((x - cx) * 0.45f + (y - cy) * 0.9f) / r;  // -1 .. 1, light from the upper left
    return Mix(hi, lo, Smooth(-0.9f, 1.0f, t));
  };
}

// ---- filling --------------------------------------------------------------

void FillShape(Canvas& c, const Shape& s, const Paint& p) {
  // The extra pixel on each side leaves room for the antialiased edge, which reaches half a pixel
  // outside the shape.
  int x0 = std::max(0, int(std::floor(s.x0)) - 1), y0 = std::max(0, int(std::floor(s.y0)) - 1);
  int x1 = std::min(c.w - 1, int(std::ceil(s.x1)) + 1), y1 = std::min(c.h - 1, int(std::ceil(s.y1)) + 1);
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float fx = x + 0.5f, fy = y + 0.5f;
      // Coverage ramps over one pixel across the edge: distance -0.5 gives 1, 0 gives 0.5, 0.25
      // gives 0.25 and 0.5 gives 0.
      float cov = Clamp01(0.5f - s.d(fx, fy));
      if (cov > 0) c.Blend(x, y, p(fx, fy), cov);
    }
}
void FillShape(Canvas& c, const Shape& s, Col col) { FillShape(c, s, Solid(col)); }

void Draw(Canvas& c, const Shape& s, const Paint& fill, Col outline, float ow) {
  // The outline is a whole grown copy under the fill, not just a rim. That leaves no seam between
  // them, but a translucent fill lets the outline colour show through.
  if (ow > 0) FillShape(c, Grow(s, ow), outline);
  FillShape(c, s, fill);
}
void Draw(Canvas& c, const Shape& s, Col fill, Col outline, float ow) { Draw(c, s, Solid(fill), outline, ow); }

void Glow(Canvas& c, const Shape& s, Col col, float soft) {
  int x0 = std::max(0, int(s.x0 - soft) - 1), y0 = std::max(0, int(s.y0 - soft) - 1);
  int x1 = std::min(c.w - 1, int(s.x1 + soft) + 1), y1 = std::min(c.h - 1, int(s.y1 + soft) + 1);
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float d = s.d(x + 0.5f, y + 0.5f);
      // Full inside, then a squared falloff: with soft 8, a point 4 px out gets 0.25. The d >=
      // soft test comes before the division, so a soft of 0 never divides.
      float cov = d <= 0 ? 1.0f : (d >= soft ? 0.0f : (1 - d / soft) * (1 - d / soft));
      if (cov > 0) c.Add(x, y, col, cov);
    }
}

// x1 and y1 are exclusive, and the edges are hard because coverage is 1 throughout.
void FillRect(Canvas& c, int x0, int y0, int x1, int y1, const Paint& p) {
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(c.w, x1);
  y1 = std::min(c.h, y1);
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) c.Blend(x, y, p(x + 0.5f, y + 0.5f), 1);
}

void Blit(Canvas& dst, const Canvas& src, float dx, float dy, float sx, float sy, float alpha) {
  int x0 = std::max(0, int(std::floor(dx))), y0 = std::max(0, int(std::floor(dy)));
  int x1 = std::min(dst.w, int(std::ceil(dx + src.w * sx))), y1 = std::min(dst.h, int(std::ceil(dy + src.h * sy)));
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      // Maps the destination pixel's centre into source pixels; the -0.5 makes whole values land
      // on source centres. At scale 2 and dx 0, pixel 0 gives u = -0.25, so source column 0 weighs
      // 0.75 and column -1 weighs 0.25.
      float u = (x + 0.5f - dx) / sx - 0.5f, v = (y + 0.5f - dy) / sy - 0.5f;
      int iu = int(std::floor(u)), iv = int(std::floor(v));
      float fu = u - iu, fv = v - iv;
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; k++) {
        int qx = iu + (k & 1), qy = iv + (k >> 1);
        // Samples outside the source add nothing, so they act as transparent and soften the border
        // of a scaled picture.
        if (qx < 0 || qy < 0 || qx >= src.w || qy >= src.h) continue;
        float wgt = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
        const float* s = src.At(qx, qy);
        for (int i = 0; i < 4; i++) acc[i] += s[i] * wgt;
      }
      // The source is already premultiplied, so its colours are scaled by alpha below but not by
      // their own alpha again.
      float a = acc[3] * alpha;
      if (a <= 0) continue;
      float* p = dst.At(x, y);
      float k = 1 - a;
      for (int i = 0; i < 3; i++) p[i] = acc[i] * alpha + p[i] * k;
      p[3] = a + p[3] * k;
    }
}

// The rectangle may reach past the source; those pixels stay transparent because a new Canvas
// starts at zero.
Canvas Crop(const Canvas& c, int x, int y, int w, int h) {
  Canvas o(w, h);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++)
      if (x + i >= 0 && y + j >= 0 && x + i < c.w && y + j < c.h) std::copy_n(c.At(x + i, y + j), 4, o.At(i, j));
  return o;
}

// Averages f by f blocks; premultiplied values make transparent pixels weigh nothing in the
// colour. Leftover edge pixels are dropped: width 10 with f = 4 gives 2 columns and ignores the
// last two.
Canvas Downsample(const Canvas& c, int f) {
  Canvas o(c.w / f, c.h / f);
  float k = 1.0f / float(f * f);
  for (int y = 0; y < o.h; y++)
    for (int x = 0; x < o.w; x++) {
      float* p = o.At(x, y);
      for (int j = 0; j < f; j++)
        for (int i = 0; i < f; i++) {
          const float* s = c.At(x * f + i, y * f + j);
          for (int q = 0; q < 4; q++) p[q] += s[q] * k;
        }
    }
  return o;
}

// ---- text -----------------------------------------------------------------

static FT_Library g_ft = nullptr;
// Shared by all text functions, which change its pixel size and its single glyph slot, so they
// must not run on several threads at once.
static FT_Face g_face = nullptr;

// If the face fails to load, the library stays open until DoneFont is called.
bool InitFont(const std::string& path) {
  if (FT_Init_FreeType(&g_ft)) return false;
  if (FT_New_Face(g_ft, path.c_str(), 0, &g_face)) return false;
  return true;
}
// The face goes before the library that owns it, and clearing both pointers makes a second call do
// nothing.
void DoneFont() {
  if (g_face) FT_Done_Face(g_face);
  if (g_ft) FT_Done_FreeType(g_ft);
  g_face = nullptr;
  g_ft = nullptr;
}

// Decodes UTF-8 into code points and splits at newlines. It starts with one line, so empty text
// yields one empty line, and a trailing newline adds an empty last one.
static std::vector<std::u32string> SplitLines(const std::string& s) {
  std::vector<std::u32string> lines(1);
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c >> 5) == 6) {
      // The lead byte gives its low bits and the sequence length; the loop below appends six bits
      // per following byte. C3 A9 gives 3, then 3 * 64 + 41 = 233.
      cp = c & 0x1F;
      n = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      n = 3;
    } else {
      cp = c & 0x07;
      n = 4;
    }
    // The size check stops a sequence cut short by the end of the string from reading past it.
    for (int k = 1; k < n && i + k < s.size(); k++) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += n;
    if (cp == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(cp);
  }
  return lines;
}

// Relies on the pixel size already being set on the face. Glyphs that fail to load are skipped
// here just as in TextMask, so measured and drawn widths agree.
static float LineWidth(const std::u32string& l, float tracking) {
  float w = 0;
  for (char32_t cp : l) {
    if (FT_Load_Char(g_face, cp, FT_LOAD_DEFAULT)) continue;
    // FreeType advances are in 1/64 pixel.
    w += float(g_face->glyph->advance.x) / 64.0f + tracking;
  }
  // Tracking belongs between glyphs, so the one added after the last is taken off: three glyphs
  // with tracking 2 gain 4, not 6.
  return l.empty() ? 0 : w - tracking;
}

// Measures every line first to size the mask, then renders glyphs into it. Baselines are px *
// lineGap apart, so 20 px text at 1.25 steps by 25.
Mask TextMask(const std::string& utf8, int px, int pad, bool centre, float lineGap, float tracking) {
  FT_Set_Pixel_Sizes(g_face, 0, px);
  auto lines = SplitLines(utf8);
  float asc = float(g_face->size->metrics.ascender) / 64.0f;
  // The descender is negative below the baseline, hence the sign change.
  float desc = -float(g_face->size->metrics.descender) / 64.0f;
  float lh = px * lineGap;
  float maxW = 0;
  std::vector<float> widths;
  for (auto& l : lines) {
    widths.push_back(LineWidth(l, tracking));
    maxW = std::max(maxW, widths.back());
  }
  Mask m;
  // Besides pad, one spare pixel on each side absorbs rounding; the pen starts at pad + 1 to
  // match.
  m.w = int(std::ceil(maxW)) + 2 * pad + 2;
  m.h = int(std::ceil(lh * (lines.size() - 1) + asc + desc)) + 2 * pad + 2;
  m.v.assign(size_t(m.w) * m.h, 0.0f);
  for (size_t li = 0; li < lines.size(); li++) {
    float penX = pad + 1 + (centre ? (maxW - widths[li]) / 2 : 0);
    float base = pad + 1 + asc + lh * li;
    for (char32_t cp : lines[li]) {
      if (FT_Load_Char(g_face, cp, FT_LOAD_RENDER)) continue;
      FT_GlyphSlot g = g_face->glyph;
      // Only the glyph position is rounded. The pen keeps its fraction, so rounding errors don't
      // add up along a line.
      int gx = int(std::lround(penX)) + g->bitmap_left, gy = int(std::lround(base)) - g->bitmap_top;
      for (unsigned r = 0; r < g->bitmap.rows; r++)
        for (unsigned q = 0; q < g->bitmap.width; q++) {
          int x = gx + int(q), y = gy + int(r);
          if (x < 0 || y < 0 || x >= m.w || y >= m.h) continue;
          float v = g->bitmap.buffer[r * g->bitmap.pitch + q] / 255.0f;
          float& d = m.v[size_t(y) * m.w + x];
          // Taking the maximum keeps a neighbour's overlapping box from erasing ink already there,
          // and keeps values within 0..1.
          d = std::max(d, v);
        }
      penX += float(g->advance.x) / 64.0f + tracking;
    }
  }
  return m;
}

// Each pixel becomes the strongest nearby value under a soft-edged disc. The result keeps the
// input's size, so the mask needs padding of at least r or the outline is cut off.
Mask Dilate(const Mask& m, float r) {
  Mask o = m;
  int ir = int(std::ceil(r + 0.5f));
  struct Off {
    int dx, dy;
    float w;
  };
  std::vector<Off> offs;
  for (int dy = -ir; dy <= ir; dy++)
    for (int dx = -ir; dx <= ir; dx++) {
      // With r = 2, offsets up to 1.5 px weigh 1, a distance of 2 weighs 0.5, and from 2.5 on
      // nothing is kept.
      float w = Clamp01(r + 0.5f - std::hypot(float(dx), float(dy)));
      if (w > 0) offs.push_back({dx, dy, w});
    }
  for (int y = 0; y < m.h; y++)
    for (int x = 0; x < m.w; x++) {
      float best = 0;
      for (auto& of : offs) {
        float v = m.At(x + of.dx, y + of.dy) * of.w;
        if (v > best) {
          best = v;
          // Neither mask values nor weights exceed 1, so no later offset can do better.
          if (best >= 1) break;
        }
      }
      o.v[size_t(y) * m.w + x] = best;
    }
  return o;
}

void DrawMask(Canvas& c, const Mask& m, float x, float y, const Paint& p) {
  // Whole-pixel placement keeps the glyph edges as FreeType rendered them. The paint is still
  // sampled in canvas coordinates, so gradients must be given in those, not relative to the text.
  int ox = int(std::lround(x)), oy = int(std::lround(y));
  for (int j = 0; j < m.h; j++)
    for (int i = 0; i < m.w; i++) {
      float v = m.v[size_t(j) * m.w + i];
      if (v > 0) c.Blend(ox + i, oy + j, p(ox + i + 0.5f, oy + j + 0.5f), v);
    }
}

void DrawText(Canvas& c, const std::string& s, int px, float x, float y, const Paint& fill, Col outline, float ow,
              bool centre, float lineGap) {
  // Dilate reaches half a pixel beyond ow, which this covers: an outline of 2.5 gets a pad of 4.
  int pad = int(std::ceil(ow)) + 1;
  Mask m = TextMask(s, px, pad, centre, lineGap);
  if (ow > 0) DrawMask(c, Dilate(m, ow), x, y, Solid(outline));
  DrawMask(c, m, x, y, fill);
}

void DrawTextC(Canvas& c, const std::string& s, int px, float cx, float cy, const Paint& fill, Col outline, float ow,
               float lineGap, float tracking) {
  int pad = int(std::ceil(ow)) + 1;
  Mask m = TextMask(s, px, pad, true, lineGap, tracking);
  // Centres the padded mask, whose height comes from the font's ascent and descent, so text
  // without descenders sits slightly above the optical middle.
  float x = cx - m.w / 2.0f, y = cy - m.h / 2.0f;
  if (ow > 0) DrawMask(c, Dilate(m, ow), x, y, Solid(outline));
  DrawMask(c, m, x, y, fill);
}

// Tries each size downwards by rendering the whole mask, so pad counts towards the box. It stops
// at 6 even if the text still doesn't fit, and a px of 6 or less comes back unchanged. Measuring
// uses TextMask's default line gap and tracking.
int FitSize(const std::string& s, int px, float maxW, float maxH, int pad) {
  for (; px > 6; px--) {
    Mask m = TextMask(s, px, pad);
    if (m.w <= maxW && m.h <= maxH) break;
  }
  return px;
}

// ---- output ---------------------------------------------------------------

bool MakeDirs(const std::string& filePath) {
  std::error_code ec;
  // The error_code overload reports failure through the return value instead of throwing.
  std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), ec);
  return !ec;
}

// data must hold w * h * channels bytes, rows packed from the top with no padding. A channel count
// of 4 means RGBA; anything else is written as RGB, so it must be 3.
bool WritePngBytes(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& data) {
  // The result can be ignored because a missing folder makes the fopen below fail.
  MakeDirs(path);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this must come before the writing calls; the
  // branch frees the structs and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  // Speed over the last few percent of size: the generator runs on every clean build.
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, w, h, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; y++) png_write_row(png, const_cast<png_bytep>(&data[size_t(y) * w * channels]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

// Clamps before rounding to nearest, so 0.5 becomes 128 and sums slightly above 1 become 255
// instead of wrapping.
static uint8_t To8(float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); }

bool WritePngRGBA(const std::string& path, const Canvas& c) {
  std::vector<uint8_t> d(size_t(c.w) * c.h * 4);
  for (size_t i = 0; i < size_t(c.w) * c.h; i++) {
    const float* p = &c.px[i * 4];
    float a = p[3];
    uint8_t a8 = To8(a);
    // Testing the rounded alpha keeps the divisions below away from zero and from tiny alphas that
    // would magnify noise.
    if (a8 == 0) {
      d[i * 4] = d[i * 4 + 1] = d[i * 4 + 2] = d[i * 4 + 3] = 0;
      continue;
    }
    d[i * 4] = To8(p[0] / a);
    d[i * 4 + 1] = To8(p[1] / a);
    d[i * 4 + 2] = To8(p[2] / a);
    d[i * 4 + 3] = a8;
  }
  return WritePngBytes(path, c.w, c.h, 4, d);
}

bool WritePngRGB(const std::string& path, const Canvas& c, Col bg) {
  std::vector<uint8_t> d(size_t(c.w) * c.h * 3);
  for (size_t i = 0; i < size_t(c.w) * c.h; i++) {
    const float* p = &c.px[i * 4];
    // Canvas colours are already multiplied by alpha, so only the background needs weighting. Its
    // own alpha is not used and the result is opaque.
    float k = 1 - p[3];
    d[i * 3] = To8(p[0] + bg.r * k);
    d[i * 3 + 1] = To8(p[1] + bg.g * k);
    d[i * 3 + 2] = To8(p[2] + bg.b * k);
  }
  return WritePngBytes(path, c.w, c.h, 3, d);
}

std::vector<uint8_t> KeyedPixels(const Canvas& c, uint32_t key) {
  uint8_t kr = (key >> 16) & 255, kg = (key >> 8) & 255, kb = key & 255;
  std::vector<uint8_t> d(size_t(c.w) * c.h * 3);
  for (size_t i = 0; i < size_t(c.w) * c.h; i++) {
    const float* p = &c.px[i * 4];
    uint8_t* o = &d[i * 3];
    // The key allows no partial transparency, so half coverage decides; it also keeps the
    // divisions below away from zero.
    if (p[3] < 0.5f) {
      o[0] = kr;
      o[1] = kg;
      o[2] = kb;
      continue;
    }
    o[0] = To8(p[0] / p[3]);
    o[1] = To8(p[1] / p[3]);
    o[2] = To8(p[2] / p[3]);
    // A drawn pixel that would quantise onto the key would turn transparent.
    if ((o[0] >> 3) == (kr >> 3) && (o[1] >> 3) == (kg >> 3) && (o[2] >> 3) == (kb >> 3)) {
      // Red moves three 5-bit steps from the key and blue two, towards the middle of the range so
      // neither wraps. With key FF00FF, a pixel of (250, 4, 252) becomes (231, 4, 239), and green
      // can stay as it is.
      o[0] = uint8_t(kr >= 128 ? kr - 24 : kr + 24);
      o[2] = uint8_t(kb >= 128 ? kb - 16 : kb + 16);
    }
  }
  return d;
}

bool WritePngKeyed(const std::string& path, const Canvas& c, uint32_t key) {
  return WritePngBytes(path, c.w, c.h, 3, KeyedPixels(c, key));
}

}  // namespace ag
