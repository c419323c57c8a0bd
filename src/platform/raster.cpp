/*
 * Draws textured, blended triangles and upright quads in software into a 32-bit colour buffer with
 * an optional depth buffer. DrawTriangle goes pixel by pixel: depth test, texel fetch, Combine,
 * then BlendPixel. DrawUprightQuad accepts axis-aligned quads of one colour and depth and hands
 * whole rows to BlendSpan when the states allow it, else it runs the same per-pixel steps. The
 * paths, and the AVX2, SSE2 and scalar parts of BlendSpan, use the same truncating arithmetic, so
 * a change to one has to be made in the others. They also share the target's depthMin, a lower
 * bound on the stored depths that lets a quad skip its depth test.
 */
#include "platform/raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define YURA_HAVE_AVX2_PATH 1
#endif

#include "platform/cpu.h"

namespace plat::raster {
namespace {

// Products of 8-bit values in a 0..256 scale: b = 255 keeps a, b = 0 gives 0.
// The vector spans below compute exactly the same.
inline int Scale256(int b) { return b + (b >> 7); }
// Not symmetric, since just b is rescaled: Mul255(255, 127) is 126 but Mul255(127, 255) is 127.
// Code that must agree to the bit has to pass the arguments in the same order.
inline int Mul255(int a, int b) { return (a * Scale256(b)) >> 8; }
// The weights add up to 256, so the result stays within 0..255 and needs no clamp. Both products
// are summed before the shift: 255 over 255 at alpha 128 gives 255, where shifting each one first
// would give 128 + 126 = 254.
inline int Lerp255(int s, int d, int alpha) {
  const int a = Scale256(alpha);
  return (s * a + d * (256 - a)) >> 8;
}

struct Rgba {
  int a, r, g, b;
};

inline Rgba Unpack(std::uint32_t c) {
  return {int(c >> 24), int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Takes channels in 0..255 and gives one back in that range, which BlendPixel relies on when it
// packs an unblended pixel without clamping. Disable is dealt with in Combine before this is
// called.
inline int ApplyOp(Op op, int a1, int a2) {
  switch (op) {
    case Op::SelectArg1: return a1;
    case Op::SelectArg2: return a2;
    case Op::Modulate: return Mul255(a1, a2);
    case Op::Modulate2x: return Clamp255(2 * Mul255(a1, a2));
    case Op::Modulate4x: return Clamp255(4 * Mul255(a1, a2));
    case Op::Add: return Clamp255(a1 + a2);
    case Op::Disable: break;
  }
  return a2;
}

inline const Rgba& Pick(Arg arg, const Rgba& diffuse, const Rgba& tex) { return arg == Arg::Texture ? tex : diffuse; }

inline Rgba Combine(const States& s, const Rgba& diffuse, const Rgba& tex) {
  Rgba out;
  if (s.colorOp == Op::Disable) {
    out = diffuse;
  } else {
    const Rgba& c1 = Pick(s.colorArg1, diffuse, tex);
    const Rgba& c2 = Pick(s.colorArg2, diffuse, tex);
    out.r = ApplyOp(s.colorOp, c1.r, c2.r);
    out.g = ApplyOp(s.colorOp, c1.g, c2.g);
    out.b = ApplyOp(s.colorOp, c1.b, c2.b);
  }
  if (s.alphaOp == Op::Disable) {
    out.a = diffuse.a;
  } else {
    out.a = ApplyOp(s.alphaOp, Pick(s.alphaArg1, diffuse, tex).a, Pick(s.alphaArg2, diffuse, tex).a);
  }
  return out;
}

// Gives the blend factor of one channel in 0..255. With the opaque destination alpha that
// BlendPixel passes in, DestAlpha acts as One and InvDestAlpha as Zero.
inline int Factor(Blend f, int channelSrc, int channelDst, int srcA, int dstA) {
  switch (f) {
    case Blend::Zero: return 0;
    case Blend::One: return 255;
    case Blend::SrcColor: return channelSrc;
    case Blend::InvSrcColor: return 255 - channelSrc;
    case Blend::SrcAlpha: return srcA;
    case Blend::InvSrcAlpha: return 255 - srcA;
    case Blend::DestAlpha: return dstA;
    case Blend::InvDestAlpha: return 255 - dstA;
    case Blend::DestColor: return channelDst;
    case Blend::InvDestColor: return 255 - channelDst;
  }
  return 0;
}

inline std::uint32_t BlendPixel(const States& s, const Rgba& src, std::uint32_t dstPixel) {
  if (!s.blend) return 0xFF000000u | (std::uint32_t(src.r) << 16) | (std::uint32_t(src.g) << 8) | std::uint32_t(src.b);
  Rgba d = Unpack(dstPixel);
  // The back buffer has no alpha channel: destination alpha reads as opaque.
  d.a = 255;
  int r, g, b;
  // This case can't be folded into the general one below, which truncates its two products
  // separately: white over white at alpha 128 would come out as 254 instead of 255 and no longer
  // match BlendSpan.
  if (s.src == Blend::SrcAlpha && s.dst == Blend::InvSrcAlpha) {
    r = Lerp255(src.r, d.r, src.a);
    g = Lerp255(src.g, d.g, src.a);
    b = Lerp255(src.b, d.b, src.a);
  } else if (s.src == Blend::SrcAlpha && s.dst == Blend::One) {
    r = Mul255(src.r, src.a) + d.r;
    g = Mul255(src.g, src.a) + d.g;
    b = Mul255(src.b, src.a) + d.b;
  } else {
    r = Mul255(src.r, Factor(s.src, src.r, d.r, src.a, d.a)) + Mul255(d.r, Factor(s.dst, src.r, d.r, src.a, d.a));
    g = Mul255(src.g, Factor(s.src, src.g, d.g, src.a, d.a)) + Mul255(d.g, Factor(s.dst, src.g, d.g, src.a, d.a));
    b = Mul255(src.b, Factor(s.src, src.b, d.b, src.a, d.a)) + Mul255(d.b, Factor(s.dst, src.b, d.b, src.a, d.a));
  }
  return 0xFF000000u | (std::uint32_t(Clamp255(r)) << 16) | (std::uint32_t(Clamp255(g)) << 8) |
         std::uint32_t(Clamp255(b));
}

inline bool DepthPass(Cmp f, float z, float stored) {
  switch (f) {
    case Cmp::Never: return false;
    case Cmp::Less: return z < stored;
    case Cmp::Equal: return z == stored;
    case Cmp::LessEqual: return z <= stored;
    case Cmp::Greater: return z > stored;
    case Cmp::NotEqual: return z != stored;
    case Cmp::GreaterEqual: return z >= stored;
    case Cmp::Always: return true;
  }
  return true;
}

// Attributes interpolated linearly over screen space (rhw is 1 for every
// sprite, so no perspective correction is needed). Texture coordinates are
// kept in texels so that a 1:1 picture samples its own pixels exactly.
enum { kTu, kTv, kA, kR, kG, kB, kZ, kAttrs };

}  // namespace

// Vertices are in pixels, and the rows of both buffers are exactly target.width entries long. The
// plane gradients are worked out once; each row then finds its covered columns from the edges and
// steps through them.
void DrawTriangle(const Target& target, const States& states, const Texture* texture, const Vertex& a, const Vertex& b,
                  const Vertex& c) {
  if (!target.color || target.width <= 0 || target.height <= 0) return;
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) || !std::isfinite(cx) ||
      !std::isfinite(cy))
    return;
  // Positive area: clockwise on the screen (y grows downwards).
  const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
  // The area is twice the triangle's signed one, 100 for (0, 0), (10, 0), (0, 10). Zero covers no
  // pixel and would divide by zero in the gradients.
  if (area == 0.0) return;
  if (states.cull == Cull::CounterClockwise && area < 0) return;
  if (states.cull == Cull::Clockwise && area > 0) return;

  const bool textured = texture && texture->texels && texture->width > 0 && texture->height > 0;
  const double tw = textured ? texture->width : 1, th = textured ? texture->height : 1;
  const Vertex* vs[3] = {&a, &b, &c};
  double attr[3][kAttrs];
  for (int i = 0; i < 3; ++i) {
    const Vertex& v = *vs[i];
    attr[i][kTu] = double(v.u) * tw;
    attr[i][kTv] = double(v.v) * th;
    attr[i][kA] = double(v.diffuse >> 24);
    attr[i][kR] = double((v.diffuse >> 16) & 0xFF);
    attr[i][kG] = double((v.diffuse >> 8) & 0xFF);
    attr[i][kB] = double(v.diffuse & 0xFF);
    attr[i][kZ] = double(v.z);
  }
  // Plane gradients of every attribute.
  double dx[kAttrs], dy[kAttrs];
  for (int k = 0; k < kAttrs; ++k) {
    const double d1 = attr[1][k] - attr[0][k], d2 = attr[2][k] - attr[0][k];
    // Solves for the change per pixel from the two edges that meet at vertex a. For (0, 0), (10,
    // 0), (0, 10) with texel columns 0, 10 and 0, dx is (10 * 10 - 0 * 0) / 100 = 1 and dy is 0.
    dx[k] = (d1 * (cy - ay) - d2 * (by - ay)) / area;
    dy[k] = (d2 * (bx - ax) - d1 * (cx - ax)) / area;
  }
  const bool flatColor = a.diffuse == b.diffuse && b.diffuse == c.diffuse;
  const Rgba flat = Unpack(a.diffuse);

  // Scan rows whose pixel centres (integer coordinates) lie inside; an edge
  // owns the centres on its left/top side, so shared edges draw once.
  const double minY = std::min({ay, by, cy}), maxY = std::max({ay, by, cy});
  // Rounding both bounds up makes the range half-open: a triangle from y = 0 to y = 10 covers rows
  // 0 to 9, and one that starts at 10 takes row 10.
  int y0 = std::max(0, int(std::ceil(minY)));
  int y1 = std::min(target.height, int(std::ceil(maxY)));
  const double px[3] = {ax, bx, cx}, py[3] = {ay, by, cy};
  for (int y = y0; y < y1; ++y) {
    double left = 1e30, right = -1e30;
    for (int e = 0; e < 3; ++e) {
      const double x0 = px[e], yA = py[e], x1 = px[(e + 1) % 3], yB = py[(e + 1) % 3];
      // Half-open in y as well, so a vertex shared by an upper and a lower edge counts for just
      // one of them. A horizontal edge never matches, which keeps yB - yA away from zero in the
      // division.
      if ((yA <= y && y < yB) || (yB <= y && y < yA)) {
        const double x = x0 + (y - yA) * (x1 - x0) / (yB - yA);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    if (left > right) continue;
    int xs = std::max(0, int(std::ceil(left)));
    int xe = std::min(target.width, int(std::ceil(right)));
    if (xs >= xe) continue;
    double at[kAttrs];
    // Each row starts afresh from vertex a, and pixels add a multiple of dx rather than a running
    // sum, so rounding errors don't build up across the triangle.
    for (int k = 0; k < kAttrs; ++k) at[k] = attr[0][k] + dx[k] * (xs - ax) + dy[k] * (y - ay);
    std::uint32_t* row = target.color + static_cast<std::size_t>(y) * target.width;
    float* zrow = target.depth ? target.depth + static_cast<std::size_t>(y) * target.width : nullptr;
    for (int x = xs; x < xe; ++x) {
      const double t = x - xs;
      const float z = float(at[kZ] + dx[kZ] * t);
      if (zrow && states.depthTest && !DepthPass(states.depthFunc, z, zrow[x])) continue;
      Rgba diffuse;
      if (flatColor) {
        diffuse = flat;
      } else {
        diffuse.a = Clamp255(int(at[kA] + dx[kA] * t + 0.5));
        diffuse.r = Clamp255(int(at[kR] + dx[kR] * t + 0.5));
        diffuse.g = Clamp255(int(at[kG] + dx[kG] * t + 0.5));
        diffuse.b = Clamp255(int(at[kB] + dx[kB] * t + 0.5));
      }
      Rgba tex{255, 255, 255, 255};
      if (textured) {
        // The small bias keeps exact texel centres from rounding down.
        long tu = long(std::floor(at[kTu] + dx[kTu] * t + 1e-7));
        long tv = long(std::floor(at[kTv] + dx[kTv] * t + 1e-7));
        // Coordinates wrap in both directions. The remainder keeps its sign, so in a 64-texel row
        // -1 stays -1 and is then moved to 63.
        tu %= texture->width;
        if (tu < 0) tu += texture->width;
        tv %= texture->height;
        if (tv < 0) tv += texture->height;
        tex = Unpack(texture->texels[static_cast<std::size_t>(tv) * texture->width + tu]);
      }
      const Rgba src = Combine(states, diffuse, tex);
      row[x] = BlendPixel(states, src, row[x]);
      if (zrow && states.depthTest && states.depthWrite) {
        zrow[x] = z;
        // Lowered along with the stored depth so that it stays at or below everything in the
        // buffer; DrawUprightQuad skips its depth test on the strength of it.
        if (target.depthMin && z < *target.depthMin) *target.depthMin = z;
      }
    }
  }
}

namespace {

// The blends BlendSpan knows: overwrite, source alpha over the target, and source scaled by its
// alpha and added to the target.
enum class SpanMode { Opaque, Alpha, Add };

// One span of texels, already fetched, modulated by a constant colour and
// blended onto the target. `mod` holds the colour's channels in the 0..256
// scale (alpha 256 when the texture's alpha is taken as it is).
#if defined(YURA_HAVE_AVX2_PATH)
// Eight pixels at a time where the processor has AVX2; the arithmetic is the
// same as below, lane for lane.
__attribute__((target("avx2"))) int BlendSpanAvx2(std::uint32_t* dst, const std::uint32_t* src, int n, SpanMode mode,
                                                  const int mod[4], bool modulate) {
  const __m256i zero = _mm256_setzero_si256();
  // The arguments run from the highest lane down, and a pixel loaded from memory has blue in its
  // lowest byte, so alpha goes first. The largest product, 255 * 256 = 65280, still fits an
  // unsigned 16-bit lane.
  const __m256i m16 =
      _mm256_set_epi16(short(mod[0]), short(mod[1]), short(mod[2]), short(mod[3]), short(mod[0]), short(mod[1]),
                       short(mod[2]), short(mod[3]), short(mod[0]), short(mod[1]), short(mod[2]), short(mod[3]),
                       short(mod[0]), short(mod[1]), short(mod[2]), short(mod[3]));
  const __m256i c256 = _mm256_set1_epi16(256);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 8 <= n; i += 8) {
    __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    // Modulation could change a texel's alpha, so the shortcut is for unmodulated spans. At alpha
    // 0 both blends leave the colour as it is; at 255 the Alpha blend yields the source, while Add
    // still has to sum.
    if (!modulate && mode != SpanMode::Opaque) {
      // Runs of fully transparent or fully opaque texels (most of every
      // sprite) need no arithmetic.
      const int opaqueMask = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sp, alphaBits), alphaBits));
      const int clearMask = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sp, alphaBits), zero));
      if (clearMask == -1) continue;
      if (opaqueMask == -1 && mode == SpanMode::Alpha) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), sp);
        continue;
      }
    }
    // Unpacking works within each 128-bit half, and so does the packing later on, so the pixels
    // return to their order.
    __m256i lo = _mm256_unpacklo_epi8(sp, zero), hi = _mm256_unpackhi_epi8(sp, zero);
    if (modulate) {
      lo = _mm256_srli_epi16(_mm256_mullo_epi16(lo, m16), 8);
      hi = _mm256_srli_epi16(_mm256_mullo_epi16(hi, m16), 8);
    }
    if (mode == SpanMode::Opaque) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
      continue;
    }
    // Copies each pixel's alpha, already modulated, into its four lanes; the next step then adds
    // the top bit, as Scale256 does.
    __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF);
    __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF);
    alo = _mm256_add_epi16(alo, _mm256_srli_epi16(alo, 7));
    ahi = _mm256_add_epi16(ahi, _mm256_srli_epi16(ahi, 7));
    __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    if (mode == SpanMode::Add) {
      __m256i add = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(lo, alo), 8),
                                        _mm256_srli_epi16(_mm256_mullo_epi16(hi, ahi), 8));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(_mm256_adds_epu8(dp, add), opaque));
      continue;
    }
    __m256i dlo = _mm256_unpacklo_epi8(dp, zero), dhi = _mm256_unpackhi_epi8(dp, zero);
    // The two weights sum to 256, so the total is at most 65280 and can't overflow its 16-bit lane
    // before the shift.
    __m256i rlo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(lo, alo), _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c256, alo))), 8);
    __m256i rhi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(hi, ahi), _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c256, ahi))), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(_mm256_packus_epi16(rlo, rhi), opaque));
  }
  return i;
}

#endif

// The kernel of the last span blended, for LastKernel.
std::atomic<const char*> g_lastKernel{""};

// Each loop takes up at the pixel where the previous one stopped: with AVX2 and SSE2, 15 pixels go
// as 8, 4 and 3. The recorded kernel is the widest one chosen, even when the span is too short for
// it.
void BlendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, SpanMode mode, const int mod[4], bool modulate) {
  int i = 0;
#if defined(YURA_HAVE_AVX2_PATH)
  if (cpu::UseAvx2()) {
    i = BlendSpanAvx2(dst, src, n, mode, mod, modulate);
    g_lastKernel.store("avx2", std::memory_order_relaxed);
  } else
#endif
  {
#if defined(__SSE2__)
    g_lastKernel.store("sse2", std::memory_order_relaxed);
#else
    g_lastKernel.store("scalar", std::memory_order_relaxed);
#endif
  }
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i m16 = _mm_set_epi16(short(mod[0]), short(mod[1]), short(mod[2]), short(mod[3]), short(mod[0]),
                                    short(mod[1]), short(mod[2]), short(mod[3]));
  const __m128i c256 = _mm_set1_epi16(256);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (!modulate && mode != SpanMode::Opaque) {
      const int opaqueMask = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alphaBits), alphaBits));
      const int clearMask = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alphaBits), zero));
      if (clearMask == 0xFFFF) continue;
      if (opaqueMask == 0xFFFF && mode == SpanMode::Alpha) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), sp);
        continue;
      }
    }
    __m128i lo = _mm_unpacklo_epi8(sp, zero), hi = _mm_unpackhi_epi8(sp, zero);
    if (modulate) {
      lo = _mm_srli_epi16(_mm_mullo_epi16(lo, m16), 8);
      hi = _mm_srli_epi16(_mm_mullo_epi16(hi, m16), 8);
    }
    if (mode == SpanMode::Opaque) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
      continue;
    }
    // Alpha of each pixel in all four lanes, in the 0..256 scale.
    __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
    __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
    alo = _mm_add_epi16(alo, _mm_srli_epi16(alo, 7));
    ahi = _mm_add_epi16(ahi, _mm_srli_epi16(ahi, 7));
    __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    if (mode == SpanMode::Add) {
      __m128i add =
          _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(lo, alo), 8), _mm_srli_epi16(_mm_mullo_epi16(hi, ahi), 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_adds_epu8(dp, add), opaque));
      continue;
    }
    __m128i dlo = _mm_unpacklo_epi8(dp, zero), dhi = _mm_unpackhi_epi8(dp, zero);
    __m128i rlo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(c256, alo))), 8);
    __m128i rhi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(c256, ahi))), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(rlo, rhi), opaque));
  }
#endif
  // Finishes the tail, or does the whole span without SSE2. A change here has to be mirrored in
  // the vector loops, or a sprite's last columns would differ from the rest.
  for (; i < n; ++i) {
    const std::uint32_t t = src[i];
    int a = int(t >> 24), r = int((t >> 16) & 0xFF), g = int((t >> 8) & 0xFF), b = int(t & 0xFF);
    if (modulate) {
      a = (a * mod[0]) >> 8;
      r = (r * mod[1]) >> 8;
      g = (g * mod[2]) >> 8;
      b = (b * mod[3]) >> 8;
    }
    const std::uint32_t d = dst[i];
    const int dr = int((d >> 16) & 0xFF), dg = int((d >> 8) & 0xFF), db = int(d & 0xFF);
    if (mode == SpanMode::Alpha) {
      r = Lerp255(r, dr, a);
      g = Lerp255(g, dg, a);
      b = Lerp255(b, db, a);
    } else if (mode == SpanMode::Add) {
      const int s256 = Scale256(a);
      r = std::min(255, dr + ((r * s256) >> 8));
      g = std::min(255, dg + ((g * s256) >> 8));
      b = std::min(255, db + ((b * s256) >> 8));
    }
    dst[i] = 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
  }
}

}  // namespace

// Expects top left, top right, bottom right, bottom left and compares them exactly; a NaN fails
// these comparisons. True can still come with an empty range, when the quad lies off the target or
// between pixel centres, so the caller has to compare the bounds.
bool UprightCoverage(const Vertex v[4], int width, int height, int& x0, int& y0, int& x1, int& y1) {
  const float left = v[0].x, top = v[0].y, right = v[1].x, bottom = v[2].y;
  if (v[1].y != top || v[2].x != right || v[3].x != left || v[3].y != bottom) return false;
  // Fan order on the screen is clockwise only when the quad is not mirrored.
  if (!(right > left && bottom > top)) return false;
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return false;
  // The same rounding up as in DrawTriangle: 2.5 to 5.0 covers columns 3 and 4.
  x0 = std::max(0, int(std::max(-1e9, std::ceil(double(left)))));
  x1 = std::min(width, int(std::min(1e9, std::ceil(double(right)))));
  y0 = std::max(0, int(std::max(-1e9, std::ceil(double(top)))));
  y1 = std::min(height, int(std::min(1e9, std::ceil(double(bottom)))));
  return true;
}

// A false return comes before anything is written, so the caller can still draw the quad another
// way; true means it is done, including when it was culled or had no pixels to cover. The texel
// column of each screen column is worked out once and reused for every row, and rows go to
// BlendSpan or through the per-pixel loop.
bool DrawUprightQuad(const Target& target, const States& states, const Texture* texture, const Vertex v[4]) {
  if (!target.color) return false;
  int x0, y0, x1, y1;
  if (!UprightCoverage(v, target.width, target.height, x0, y0, x1, y1)) return false;
  const float left = v[0].x, top = v[0].y, right = v[1].x, bottom = v[2].y;
  if (v[1].diffuse != v[0].diffuse || v[2].diffuse != v[0].diffuse || v[3].diffuse != v[0].diffuse) return false;
  if (v[1].z != v[0].z || v[2].z != v[0].z || v[3].z != v[0].z) return false;
  // u may depend on x alone and v on y alone, or one table of columns wouldn't serve every row.
  if (v[3].u != v[0].u || v[2].u != v[1].u || v[1].v != v[0].v || v[3].v != v[2].v) return false;
  if (states.cull == Cull::Clockwise) return true;  // clockwise quads are the culled ones
  if (x0 >= x1 || y0 >= y1) return true;
  // Matches the fixed arrays below; the width is what is left after clipping to the target.
  if (x1 - x0 > 4096) return false;

  const bool textured = texture && texture->texels && texture->width > 0 && texture->height > 0;
  // Texel column of every screen column and texel row of every screen row,
  // by the same plane arithmetic as the triangle path.
  int columns[4096];
  const int tw = textured ? texture->width : 1, th = textured ? texture->height : 1;
  // Runs of screen columns whose texels lie side by side in the picture (a
  // 1:1 sprite is one run, a scrolling tile two): such a run blends straight
  // from the picture's row; other spans gather their texels first.
  struct Run {
    int start, length;
  };
  Run runs[64];
  int runCount = 0;
  // Runs give way to gathering when there are more than 64, or when several runs average under 16
  // columns: over 100 columns, six runs are used and seven are not.
  bool useRuns = textured;
  if (textured) {
    const double du = (double(v[1].u) - v[0].u) * tw / (double(right) - left);
    for (int x = x0; x < x1; ++x) {
      long t = long(std::floor(double(v[0].u) * tw + du * (x - double(left)) + 1e-7)) % tw;
      columns[x - x0] = int(t < 0 ? t + tw : t);
      if (!useRuns) continue;
      // The first column opens a run, so runCount - 1 is valid here. Wrapping breaks a run: a
      // 64-texel tile scrolled by 16 gives texels 16 to 63, then 0 to 15.
      if (x > x0 && columns[x - x0] == columns[x - x0 - 1] + 1) {
        ++runs[runCount - 1].length;
      } else if (runCount < 64) {
        runs[runCount++] = {x - x0, 1};
      } else {
        useRuns = false;
      }
    }
    // Short runs cost more in calls than the gather they save.
    if (useRuns && runCount * 16 > x1 - x0 && runCount > 1) useRuns = false;
  }
  const double dv = textured ? (double(v[2].v) - v[0].v) * th / (double(bottom) - top) : 0.0;

  // Which span the states ask for; anything unusual goes pixel by pixel.
  const Rgba diffuse = Unpack(v[0].diffuse);
  // The texture has to be the first argument, because mod holds the rescaled colour and Mul255
  // rescales its second; swapped arguments could differ by one from Combine.
  const bool texArgs = states.colorArg1 == Arg::Texture && states.colorArg2 != Arg::Texture;
  const bool colorModulate = states.colorOp == Op::Modulate && texArgs;
  const bool alphaModulate =
      states.alphaOp == Op::Modulate && states.alphaArg1 == Arg::Texture && states.alphaArg2 != Arg::Texture;
  const bool alphaTexture = states.alphaOp == Op::SelectArg1 && states.alphaArg1 == Arg::Texture;
  bool spans = colorModulate && (alphaModulate || alphaTexture);
  SpanMode mode = SpanMode::Opaque;
  if (states.blend) {
    if (states.src == Blend::SrcAlpha && states.dst == Blend::InvSrcAlpha)
      mode = SpanMode::Alpha;
    else if (states.src == Blend::SrcAlpha && states.dst == Blend::One)
      mode = SpanMode::Add;
    else
      spans = false;
  }
  const int mod[4] = {alphaModulate ? Scale256(diffuse.a) : 256, Scale256(diffuse.r), Scale256(diffuse.g),
                      Scale256(diffuse.b)};
  // With an all-ones colour each entry of mod is 256, and multiplying by it changes nothing.
  const bool modulate = v[0].diffuse != 0xFFFFFFFFu;

  // The depth test passes everywhere when nothing in the buffer lies nearer;
  // the game draws every quad at one depth, so this is the usual case.
  const float z = v[0].z;
  const bool depth = target.depth && states.depthTest;
  bool depthAlwaysPasses = false;
  // A z at or below depthMin passes LessEqual at every pixel. Without depthMin only Always is
  // known to pass, and the other comparisons go to the per-pixel loop.
  if (depth && (states.depthFunc == Cmp::LessEqual || states.depthFunc == Cmp::Always)) {
    depthAlwaysPasses = states.depthFunc == Cmp::Always || (target.depthMin && z <= *target.depthMin);
  }
  if (depth && !depthAlwaysPasses) spans = false;

  std::uint32_t gathered[4096];
  std::uint32_t white[4096];
  if (!textured) std::fill_n(white, x1 - x0, 0xFFFFFFFFu);
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = target.color + static_cast<std::size_t>(y) * target.width;
    float* zrow = depth ? target.depth + static_cast<std::size_t>(y) * target.width : nullptr;
    const std::uint32_t* texRow = nullptr;
    if (textured) {
      long t = long(std::floor(double(v[0].v) * th + dv * (y - double(top)) + 1e-7)) % th;
      texRow = texture->texels + static_cast<std::size_t>(t < 0 ? t + th : t) * tw;
    }
    if (spans) {
      // Depth is written for fully transparent texels too, as in the per-pixel loop below.
      if (zrow && states.depthWrite) std::fill(zrow + x0, zrow + x1, z);
      if (textured && useRuns) {
        for (int r = 0; r < runCount; ++r)
          BlendSpan(row + x0 + runs[r].start, texRow + columns[runs[r].start], runs[r].length, mode, mod, modulate);
        continue;
      }
      const std::uint32_t* src = white;
      if (textured) {
        for (int x = x0; x < x1; ++x) gathered[x - x0] = texRow[columns[x - x0]];
        src = gathered;
      }
      BlendSpan(row + x0, src, x1 - x0, mode, mod, modulate);
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      if (zrow && !DepthPass(states.depthFunc, z, zrow[x])) continue;
      if (zrow && states.depthWrite) zrow[x] = z;
      const std::uint32_t texel = texRow ? texRow[columns[x - x0]] : 0xFFFFFFFFu;
      const Rgba src = Combine(states, diffuse, Unpack(texel));
      row[x] = BlendPixel(states, src, row[x]);
    }
  }
  // Done even if some pixels failed the test: a bound that is too low merely costs a later quad
  // its fast path, whereas one that is too high would let it draw over nearer pixels.
  if (depth && states.depthWrite && target.depthMin) *target.depthMin = std::min(*target.depthMin, z);
  return true;
}

// Tells of BlendSpan alone; triangles and the per-pixel loop don't change it. The string is a
// literal, so there is nothing to free.
const char* LastKernel() { return g_lastKernel.load(std::memory_order_relaxed); }

}  // namespace plat::raster
